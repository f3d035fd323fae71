/*
 * Turns a failed system call into the end of the run: the caller's text is formatted, the system's
 * reason appended, and the result handed to fatalErrorAt with the file's path on disk. The helpers
 * that remove a file or sync a directory take this route only when their call fails.
 */
#include "sharedio/system_fault.h"

#include <cstdarg>
#include <cstdio>

#include "base/fatal_error.h"
#include "platform/process_info.h"

void fatalSystemError(int error, const std::string& dosPath, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Text past 1023 characters is cut here, before the reason is appended, so a long path cannot
  // push the reason out.
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string message = withSystemReason(buffer, error);
  // Empty when a directory on the way is missing, or no file is named.
  std::string diskPath = dosPath.empty() ? "" : platform::absoluteHostPathOf(dosPath);
  // Passed through %s because a path or reason in the finished message may itself hold a percent
  // sign.
  fatalErrorAt(diskPath.c_str(), "%s", message.c_str());
}

std::string withSystemReason(const std::string& message, int error) {
  return error == 0 ? message : message + " (" + platform::errorText(error) + ")";
}

int streamError(const Stream* stream) { return stream ? stream->lastError() : 0; }

void removeFileOrEnd(const std::string& dosPath) {
  if (platform::CallResult removed = platform::os().removeFile(dosPath); !removed)
    fatalSystemError(removed.error, dosPath, "Unable to remove file: %s!", dosPath.c_str());
}

void syncDirectoryOrEnd(const std::string& dosPath) {
  if (platform::CallResult synced = platform::os().syncDirectory(dosPath); !synced)
    fatalSystemError(synced.error, dosPath, "Disk write error: %s!", dosPath.c_str());
}
