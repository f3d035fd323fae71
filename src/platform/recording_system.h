// A System that passes every call on to another one and writes down each
// change it makes to files and names, with its bytes, so a test can rebuild
// every state a power cut could leave (tests/crash/). With
// HARLOW_RECORD_FILE_OPS=path in the environment, harlow and reset.exe
// install one at their start and record the whole run into that file;
// unset, nothing is recorded.
//
// One line per change, host paths absolute:
//   O <file> <created 0|1> <path>     an open (a create when created is 1)
//   W <file> <offset> <length>        followed by the bytes and a newline
//   T <file> <length>                 truncate
//   S <file>                          fdatasync completed
//   L <from>\t<to>                    hard link; R for a rename
//   U <path>                          unlink
//   D <path>                          directory sync completed
// <file> numbers the opens of a process (its id times a million, plus one
// for each open). The log is appended to, so the programs a run starts
// record into it too.
#pragma once

#include <memory>
#include <string>

#include "platform/system.h"

namespace platform {

// inner must outlive the recorder. A log that cannot be created records
// nothing; the run itself goes on.
std::unique_ptr<System> makeRecordingSystem(System& inner, const std::string& logPath);

// With HARLOW_RECORD_FILE_OPS set (and not empty) in the environment, installs
// a recording over the Linux system for the rest of the process. Called
// first thing, before anything is opened.
void recordFileOpsIfAsked();

}  // namespace platform
