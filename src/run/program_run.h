#pragma once

#include <cstdint>
#include <string>

// The whole run: start-up, the conference loop, shutdown. Returns the exit
// code of the final reset.exe, or 3 when that is 0 but a link was passed
// over (or ends the process earlier through a fatal error).
int runHarlow();

// The exit code of a run that passed over a link (its echo directory or its
// header file was not fit to work on) while reset.exe ended with 0.
constexpr int linkPassedOverExitCode = 3;

// Why the run ends when MCONF.DAT holds fewer conferences than HARLOW.HGH
// has entries (the check says the same).
std::string shrunkConferencesMessage(int32_t conferences, int32_t entries);
