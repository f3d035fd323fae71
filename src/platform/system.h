// The operating-system boundary. Everything above this header speaks in DOS
// terms (path texts with backslashes, sharing modes, byte-range locks); the
// Linux implementation below it maps those onto host paths and
// open-file-description locks. Tests swap in a fake System to see what was
// asked of the OS and to stage conflicts without a second process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// DOS open-sharing values.
enum class ShareMode : int { DenyNone = 0x40, DenyWrite = 0x20 };

enum class SeekFrom { Start, Current, End };

// The error number for a lock or a sharing mode that another program's open
// kept from us through every attempt; errorText names it.
constexpr int lockedByOtherProgram = -1;

// The outcome of a call that has nothing else to give back: the system's
// error number when it failed.
struct [[nodiscard]] CallResult {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

// What fstat tells of an open file; ok false when it could not be asked.
struct FileFacts {
  bool ok = false;
  int64_t size = 0;
  int64_t modifiedNanoseconds = 0;  // since the epoch, the realtime clock
  int64_t links = 0;                // names the file has in its file system
};

// One open file: a stream position plus unbuffered transfers at it, so a
// transfer made under a region lock has reached the file before the unlock.
class File {
 public:
  virtual ~File() = default;

  [[nodiscard]] virtual bool seek(int64_t offset, SeekFrom from) = 0;
  [[nodiscard]] virtual int64_t tell() = 0;
  // fread/fwrite semantics: returns whole items moved; the position advances
  // by every byte moved.
  [[nodiscard]] virtual size_t read(void* buffer, size_t itemSize, size_t itemCount) = 0;
  [[nodiscard]] virtual size_t write(const void* buffer, size_t itemSize, size_t itemCount) = 0;
  // fgets semantics: at most capacity - 1 characters, up to and including the
  // newline, NUL-terminated; nullptr at end of text or on error. A file opened
  // in text mode reads CR LF as "\n" and ends at a Ctrl-Z.
  [[nodiscard]] virtual char* readLine(char* buffer, int capacity) = 0;
  [[nodiscard]] virtual bool flush() = 0;
  // Non-blocking exclusive lock of [offset, offset + length); false when any
  // byte of it is locked through another open.
  [[nodiscard]] virtual bool tryLock(int64_t offset, int64_t length) = 0;
  virtual void unlock(int64_t offset, int64_t length) = 0;
  [[nodiscard]] virtual bool truncate(int64_t length) = 0;
  // fdatasync: the bytes written so far are on the disk, not only in the
  // page cache. A killed process needs none of this; a power cut does.
  [[nodiscard]] virtual bool syncData() = 0;
  // Starts writing the file's bytes to the disk without waiting. Before a
  // row of syncData calls over several files it lets the file system place
  // them all at once, so the first sync commits every one of them.
  virtual void startWriteback() = 0;
  [[nodiscard]] virtual FileFacts facts() = 0;
  // The error number of the last call that failed (lockedByOtherProgram for
  // a region another open holds); 0 when none has.
  [[nodiscard]] virtual int lastError() const = 0;
};

// What a name in a directory is. Only a regular file is ever read or
// written; anything else that lies where a file of ours is expected (a
// link, a FIFO, a device) is passed over without being read.
enum class FileKind { Regular, Link, Fifo, Device, Directory, Socket, Other };
// "symbolic link", "FIFO", "device", "directory", ...
const char* fileKindName(FileKind kind);

enum class OpenStatus {
  Opened,
  Missing,  // the file or a directory on its path does not exist
  Busy,     // sharing violation: another open's sharing mode forbids this one
  Exists,   // "w+bx" only: the name is taken (in some letter case)
  Denied,   // access denied, not permitted, read-only file system: waiting would not help
  NotRegular,  // a link ("rb" and creates), FIFO, device, directory: never read or written
  Failed,   // anything else (too many files, ...)
};

struct OpenResult {
  OpenStatus status = OpenStatus::Failed;
  std::unique_ptr<File> file;
  int error = 0;  // the system's error number when there is no file (lockedByOtherProgram when Busy)
  FileKind kind = FileKind::Regular;  // what was found, for NotRegular
};

// A name findFiles passed over because it is not a regular file.
struct PassedOverName {
  std::string name;
  FileKind kind = FileKind::Other;
};

// Publishing a finished file under its final name: by a hard link where the
// file system has them, or only ever by a rename (as on a file system
// without links; tests choose it to play that case out on one with them).
enum class PublishMode { LinkWhereSupported, RenameOnly };
enum class PublishStatus {
  Published,
  Exists,  // the final name is taken (in some letter case): nothing changed
  Failed,
};
struct PublishResult {
  PublishStatus status = PublishStatus::Failed;
  bool linked = false;  // the temporary keeps its name (a hard link); else it was renamed
  int error = 0;
};

enum class DirectoryStatus { Usable, Missing, NotDirectory, NotWritable };
struct DirectoryCheck {
  DirectoryStatus status = DirectoryStatus::Missing;
  int error = 0;  // the system's reason when not usable
};

// What stat tells of a name without opening it: nothing is read, locked or
// changed, not even a file's access time.
struct PathFacts {
  bool exists = false;
  bool directory = false;
  int64_t size = 0;
  uint32_t permissions = 0;  // the mode's permission bits (07777)
  uint32_t owner = 0;        // user and group ids
  uint32_t group = 0;
  bool writable = false;  // this process may write it (access(), a read-only file system counted)
  int error = 0;  // the system's reason when nothing could be told (ENOENT when missing)
};

enum class RunLockStatus {
  Held,        // this process holds it until it ends
  TakenByOther,
  Missing,      // no such file: nothing to lock
  Unavailable,  // the file is there but could not be opened or locked
};
struct RunLock {
  RunLockStatus status = RunLockStatus::Unavailable;
  int error = 0;  // the system's reason when Unavailable
};

// How long sharing conflicts are waited out: 60 attempts with a pause of
// 1,000 ms after every failed one; tests shorten them.
struct RetryPolicy {
  int attempts = 60;
  int pauseMilliseconds = 1000;
};

class System {
 public:
  virtual ~System() = default;

  // How the shared-I/O calls (sharedio/shared_io.h) use this system. Kept by
  // the system, which is installed once and reached by every shared call,
  // rather than beside it: a test sets them on the system it installs.
  RetryPolicy retryPolicy;
  // False until detectFileSharing finds the service; while false no lock is
  // ever taken or released.
  bool sharingActive = false;
  // Called before a pause of a retry: whoever shows the run's progress
  // brings it up to date, since a display that draws at most so many times
  // a second must not leave a stale screen in front of a person for the
  // length of a wait. Empty: nothing is called.
  std::function<void()> beforePause;

  // mode: "r+b" (update an existing file), "w+b" (create or truncate),
  // "w+bx" (create, failing with Exists when the name exists in any letter
  // case), "r+t" (update, text mode), "rb" (read only, for files that other
  // users may place: a symbolic link there is never followed), "rt" (read
  // only, text mode; no link followed either). Creates never
  // follow a link either. Whatever the mode, only a regular file is opened:
  // the open never waits on a FIFO or a device and never takes a terminal.
  [[nodiscard]] virtual OpenResult open(const std::string& dosPath, const std::string& mode, ShareMode share) = 0;

  // Names (not paths) of the ordinary files matching a pattern such as
  // "C:\FIDO\ECHO1\*.MSG", letter case ignored, in directory order: ascending
  // by the number in their leading digits, then by name. Empty when the
  // directory is missing. Links are not followed: a matching name that is
  // not a regular file (a link, FIFO, device, directory, socket) is left out
  // and, when passedOver is given, added there with what it is.
  [[nodiscard]] virtual std::vector<std::string> findFiles(const std::string& dosPattern,
                                             std::vector<PassedOverName>* passedOver = nullptr) = 0;

  // Sleeps for that long, beforePause called first (nothing for 0 or less).
  virtual void pause(int milliseconds) = 0;

  // Starts a program found in the places of findProgram (process_info.h):
  // the current directory, the installation's lib/harlow, beside the running
  // harlow, then along PATH. Only its own name is its argument; waits for it
  // and returns its exit code; -1 when it cannot be started.
  [[nodiscard]] virtual int runProgram(const std::string& name) = 0;

  // Whether region locks and sharing modes are available (the DOS sharing
  // service check).
  [[nodiscard]] virtual bool sharingAvailable() = 0;

  // Closes every file still open through this System (the exit routine).
  virtual void closeEveryFile() = 0;

  // Gives the finished file at dosTemp the name dosTarget, atomically and
  // never over an existing file: a hard link where the file system has them
  // (the temporary keeps its name and its link count tells that it was
  // published), otherwise a rename that refuses to replace. RenameOnly
  // never links.
  [[nodiscard]] virtual PublishResult publishFile(const std::string& dosTemp, const std::string& dosTarget,
                                                  PublishMode mode) = 0;
  // False when the file could not be removed (a missing one counts as removed).
  virtual CallResult removeFile(const std::string& dosPath) = 0;
  // Exists, is a directory, and this process may create files in it.
  [[nodiscard]] virtual DirectoryCheck checkDirectory(const std::string& dosPath) = 0;
  [[nodiscard]] virtual PathFacts pathFacts(const std::string& dosPath) = 0;
  // Makes the directory's entries (created, linked, removed names) durable.
  virtual CallResult syncDirectory(const std::string& dosPath) = 0;
  // The realtime clock in nanoseconds since the epoch, as file times are kept.
  [[nodiscard]] virtual int64_t nowNanoseconds() = 0;
  // A clock that never steps back, for how long something took.
  [[nodiscard]] virtual int64_t monotonicNanoseconds() = 0;
  // The value of a variable of the environment the program was started
  // with; nothing when it is unset.
  virtual std::optional<std::string> environmentValue(const std::string& name) = 0;
  // The run's log at a host path (hostPathOf): opened to append, created
  // when missing; every write goes to the end, whoever else appends. Outside
  // the sharing scheme, the fault injection and closeEveryFile: its lines
  // are no step of any protocol, and the exit routines still write to it.
  virtual OpenResult openLog(const std::string& hostPath) = 0;
  // An exclusive open-file-description lock on one byte of the file far
  // beyond any data and apart from the sharing marks, held for the rest of
  // the process. The kernel drops it when the process ends, however it ends.
  [[nodiscard]] virtual RunLock holdRunLock(const std::string& dosPath) = 0;
};

// The system's text for an error number ("Permission denied"), and for
// lockedByOtherProgram "locked by another program".
std::string errorText(int error);

// The System in force: the Linux one unless another has been installed (a
// test's fake, or the recording of recording_system.h at a program's start).
System& os();
void installSystem(System* system);  // nullptr puts the Linux one back
System& linuxSystem();

}  // namespace platform
