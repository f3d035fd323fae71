// Harlow's command line: a run needs no arguments, so an argument asks for
// information (--help, --version), for a check of the configuration without
// a run (--check), or names the Harlow directory to work in (-C DIR,
// --directory=DIR). Nothing is read or written while the arguments are
// looked at.
#pragma once

#include <optional>
#include <string>

struct CommandLine {
  bool check = false;     // --check: report, change nothing
  std::string directory;  // -C DIR / --directory=DIR; empty: the current one
};

// The exit code when the arguments are handled here (--help and --version:
// 0, a mistake: a one-line usage on standard error and 2); nothing when the
// run (or the check) is to go ahead as `wanted` says.
std::optional<int> handleCommandLine(int argc, char** argv, CommandLine& wanted);

// Goes into the directory -C named, as if Harlow had been started there:
// nothing when done (or none was named), else the exit code 1 after a line
// on standard error.
std::optional<int> enterHarlowDirectory(const CommandLine& wanted);
