// The operating-system boundary. Everything above this header speaks in DOS
// terms (path texts with backslashes, sharing modes, byte-range locks); the
// Linux implementation below it maps those onto host paths and
// open-file-description locks. Tests swap in a fake System to see what was
// asked of the OS and to stage conflicts without a second process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// DOS open-sharing values.
enum class ShareMode : int { DenyNone = 0x40, DenyWrite = 0x20 };

enum class SeekFrom { Start, Current, End };

// One open file: a stream position plus unbuffered transfers at it, so a
// transfer made under a region lock has reached the file before the unlock.
class File {
 public:
  virtual ~File() = default;

  virtual bool seek(int64_t offset, SeekFrom from) = 0;
  virtual int64_t tell() = 0;
  // fread/fwrite semantics: returns whole items moved; the position advances
  // by every byte moved.
  virtual size_t read(void* buffer, size_t itemSize, size_t itemCount) = 0;
  virtual size_t write(const void* buffer, size_t itemSize, size_t itemCount) = 0;
  // fgets semantics: at most capacity - 1 characters, up to and including the
  // newline, NUL-terminated; nullptr at end of text or on error. A file opened
  // in text mode reads CR LF as "\n" and ends at a Ctrl-Z.
  virtual char* readLine(char* buffer, int capacity) = 0;
  virtual bool flush() = 0;
  // Non-blocking exclusive lock of [offset, offset + length); false when any
  // byte of it is locked through another open.
  virtual bool tryLock(int64_t offset, int64_t length) = 0;
  virtual void unlock(int64_t offset, int64_t length) = 0;
  virtual bool truncate(int64_t length) = 0;
};

enum class OpenStatus {
  Opened,
  Missing,  // the file or a directory on its path does not exist
  Busy,     // sharing violation: another open's sharing mode forbids this one
  Exists,   // "w+bx" only: the name is taken (in some letter case)
  Failed,   // anything else (access denied, too many files, ...)
};

struct OpenResult {
  OpenStatus status = OpenStatus::Failed;
  std::unique_ptr<File> file;
};

class System {
 public:
  virtual ~System() = default;

  // mode: "r+b" (update an existing file), "w+b" (create or truncate),
  // "w+bx" (create, failing with Busy when the name exists in any letter
  // case), "r+t" (update, text mode). Every open is for reading and writing.
  virtual OpenResult open(const std::string& dosPath, const std::string& mode, ShareMode share) = 0;

  // Names (not paths) of the ordinary files matching a pattern such as
  // "C:\FIDO\ECHO1\*.MSG", letter case ignored, in directory order: ascending
  // by the number in their leading digits, then by name. Empty when the
  // directory is missing.
  virtual std::vector<std::string> findFiles(const std::string& dosPattern) = 0;

  virtual void pause(int milliseconds) = 0;

  // Starts a program found first in the current directory and then along
  // PATH, with only its own name as argument, waits for it and returns its
  // exit code; -1 when it cannot be started.
  virtual int runProgram(const std::string& name) = 0;

  // Whether region locks and sharing modes are available (the DOS sharing
  // service check).
  virtual bool sharingAvailable() = 0;

  // Closes every file still open through this System (the exit routine).
  virtual void closeEveryFile() = 0;
};

// The System in force: the Linux one unless a test has installed another.
System& os();
void installSystem(System* system);  // nullptr puts the Linux one back
System& linuxSystem();

}  // namespace platform
