#pragma once

// Runs reset.exe (current directory first, then PATH) with the screen held
// as drawn and waits for it: its exit code, or -1 when it cannot be started.
int runResetProgram();
