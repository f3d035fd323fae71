// How a fault of a system call ends the run: the message as the run shows
// it, then the system's reason in parentheses ("Disk write error:
// BBS\MWORK\M0001.TXT! (No space left on device)", "Unable to open: ...
// (locked by another program)"); the log line adds where the file lies on
// disk. Every such fatal message goes through here, so each says why the
// same way.
#pragma once

#include <string>

#include "sharedio/shared_io.h"

// error: the system's error number (0 when none is known: nothing is added);
// dosPath: the file the call was about, as the run names it.
[[noreturn]] void fatalSystemError(int error, const std::string& dosPath, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The message with the reason appended as fatalSystemError does, for a
// fault that is gathered before it is reported.
std::string withSystemReason(const std::string& message, int error);

// The reason of the stream's last failed call; 0 without a stream.
int streamError(const Stream* stream);

// Removes the file (a missing one counts as removed), or ends the run with
// "Unable to remove file: %s!" and the reason.
void removeFileOrEnd(const std::string& dosPath);
// Makes the directory's names durable, or ends the run with "Disk write
// error: %s!" (the directory) and the reason: whatever depends on those
// names (a pointer moved past what was published) must not go first.
void syncDirectoryOrEnd(const std::string& dosPath);
