// What the run tells a person about itself: its process, where it stands,
// whether its output reaches a terminal, and where it looks for a program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

long processId();
std::string currentDirectory();
// Standard output (or error) is a terminal rather than a file or a pipe.
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

// The directories runProgram looks in for a program, in order: the Harlow
// directory (the current one); the installation's own folder for it,
// lib/harlow beside the bin/ that holds the running harlow, then that of
// the prefix the build was made for; the folder of the running harlow
// itself; then each directory of PATH. One place is named once.
std::vector<std::string> programDirectories();
// The path a program would be started from (the first of those places that
// holds an executable file of that name), or empty.
std::string findProgram(const std::string& name);
// The same places in words: "/srv/harlow, then /usr/lib/harlow, then
// /usr/bin, then PATH (/usr/bin:/bin)".
std::string programSearchPlaces();
// The user and group the process works as (the effective ids).
uint32_t effectiveUser();
uint32_t effectiveGroup();
// chdir; the system's error number when it failed, 0 when done.
int changeDirectory(const std::string& hostPath);
// A host path for a DOS path of the configuration, as the other files are
// found: backslashes or slashes, letter case ignored for what exists. The
// path on the real disk, as the Linux system finds it, whatever system is
// installed.
std::string hostPathOf(const std::string& dosPath);
// The same made absolute against the current directory, so that a line
// names the file wherever it is read; empty when a directory on the way is
// missing.
std::string absoluteHostPathOf(const std::string& dosPath);

}  // namespace platform
