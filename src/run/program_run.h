#pragma once

// The whole run: start-up, the conference loop, shutdown. Returns the exit
// code of the final reset.exe (or ends the process earlier through a fatal
// error).
int runHarlow();
