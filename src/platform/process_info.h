// What the run tells a person about itself: its process, where it stands,
// whether its output reaches a terminal, and where it looked for a program.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

long processId();
std::string currentDirectory();
// Standard output (or error) is a terminal rather than a file or a pipe.
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();
// Where runProgram looks for a program, in words: "/srv/harlow, then PATH
// (/usr/bin:/bin)".
std::string programSearchPlaces();
// The file runProgram would start for the name; empty when there is none.
std::string findProgram(const std::string& name);
// The user and group the process works as (the effective ids).
uint32_t effectiveUser();
uint32_t effectiveGroup();
// chdir; the system's error number when it failed, 0 when done.
int changeDirectory(const std::string& hostPath);
// A host path for a DOS path of the configuration, as the other files are
// found: backslashes or slashes, letter case ignored for what exists.
std::string hostPathOf(const std::string& dosPath);

}  // namespace platform
