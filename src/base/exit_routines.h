// What runs when the process ends, in a fixed order of stages rather than
// the reverse order of atexit registrations (which would make the order
// depend on which subsystem happened to start first):
//   1. CloseFiles: every file stream is closed, so its locks are released
//      and nothing is written after the user can see the result;
//   2. RestoreScreen: the user's screen comes back;
//   3. PrintHeldMessage: a fatal message held back while the progress screen
//      covered standard output is printed onto the restored screen.
#pragma once

enum class ExitStage { CloseFiles, RestoreScreen, PrintHeldMessage };

// Registers routine for its stage (once per routine; a second registration
// of the same routine is ignored). Routines of one stage run in the order
// registered.
void atProcessExit(ExitStage stage, void (*routine)());
