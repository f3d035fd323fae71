// Harlow's command line: none is needed, so an argument is either a request
// for information or a mistake, and neither may start a run. Nothing is read
// or written in these cases.
#pragma once

#include <optional>

// The exit code when the arguments are handled here (--help and --version:
// 0, anything else: a one-line usage on standard error and 2); nothing when
// there are none and the run is to go ahead.
std::optional<int> handleCommandLine(int argc, char** argv);
