// What the run tells a person about itself: its process, where it stands,
// whether its output reaches a terminal, and where it looked for a program.
#pragma once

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
// A host path for a DOS path of the configuration, as the other files are
// found: backslashes or slashes, letter case ignored for what exists.
std::string hostPathOf(const std::string& dosPath);

}  // namespace platform
