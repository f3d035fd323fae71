#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/linux_file.h"
#include "platform/process_info.h"
#include "platform/sharing_locks.h"
#include "platform/system.h"

extern char** environ;

namespace platform {
namespace {

OpenStatus statusFromErrno(int error) {
  // ENOENT and ENOTDIR are "missing". A permission error or a read-only file
  // system stays as it is however long one waits, so it is told apart from
  // a conflict with another program.
  if (error == ENOENT || error == ENOTDIR) return OpenStatus::Missing;
  if (error == EEXIST) return OpenStatus::Exists;
  if (error == EACCES || error == EPERM || error == EROFS) return OpenStatus::Denied;
  return OpenStatus::Failed;
}

// link() is refused with these where the file system has no hard links.
bool noHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK; }

FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISLNK(mode)) return FileKind::Link;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

FileKind kindOfEntry(unsigned char type) {
  switch (type) {
    case DT_REG: return FileKind::Regular;
    case DT_LNK: return FileKind::Link;
    case DT_FIFO: return FileKind::Fifo;
    case DT_CHR:
    case DT_BLK: return FileKind::Device;
    case DT_DIR: return FileKind::Directory;
    case DT_SOCK: return FileKind::Socket;
    default: return FileKind::Other;
  }
}

// An open that met something other than a regular file: ELOOP is the link
// O_NOFOLLOW refused, EISDIR a directory opened for writing; ENXIO a FIFO
// without a writer or a device without its hardware.
bool notRegularError(int error, FileKind& kind) {
  if (error == ELOOP) kind = FileKind::Link;
  else if (error == EISDIR) kind = FileKind::Directory;
  else if (error == ENXIO) kind = FileKind::Other;
  else return false;
  return true;
}

int64_t clockNanoseconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

std::optional<std::string> hostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

class LinuxSystem : public System {
 public:
  LinuxSystem()
      : faults_(hostEnvironment("HARLOW_FAULT_AFTER_WRITES"), hostEnvironment("HARLOW_FAIL_WRITE"),
                hostEnvironment("HARLOW_FAIL_ERRNO")) {}

  OpenResult open(const std::string& dosPath, const std::string& mode, ShareMode share) override {
    OpenResult result;
    bool create = !mode.empty() && mode[0] == 'w';
    bool exclusive = mode.find('x') != std::string::npos;
    bool text = mode.find('t') != std::string::npos;
    bool readOnly = mode.find('+') == std::string::npos;
    // Never blocks on a FIFO or a modem line, never makes a terminal ours;
    // a file others may place ("rb") or one we create is never reached
    // through a link.
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (create || readOnly) flags |= O_NOFOLLOW;
    if (create) flags |= O_CREAT;
    if (exclusive) flags |= O_EXCL;
    int fd = -1;
    int openError = 0;
    if (create) {
      HostPath host = paths_.resolve(dosPath, !exclusive);
      if (host.directoryMissing) {
        result.status = OpenStatus::Missing;
        result.error = ENOENT;
        return result;
      }
      if (exclusive && host.exists) {
        result.status = OpenStatus::Exists;
        result.error = EEXIST;
        return result;
      }
      fd = ::open(host.path.c_str(), flags, 0666);
      openError = errno;
      if (fd >= 0) faults_.noteFileChange();
    } else {
      // An existing file is opened while its name is looked for: a spelling
      // that opens, or that is there but will not open, is the one found.
      auto openIfThere = [&](const std::string& path) {
        fd = ::open(path.c_str(), flags);
        if (fd >= 0) return true;
        openError = errno;
        struct stat info;
        return openError != ENOENT || lstat(path.c_str(), &info) == 0;  // a dangling link is there
      };
      HostPath host = paths_.resolve(dosPath, true, openIfThere);
      if (host.directoryMissing || !host.exists) {
        result.status = OpenStatus::Missing;
        result.error = ENOENT;
        return result;
      }
    }
    if (fd < 0) {
      result.status = notRegularError(openError, result.kind) ? OpenStatus::NotRegular : statusFromErrno(openError);
      result.error = openError;
      return result;
    }
    // What was opened, not what the name said before: a name swapped after
    // the listing is caught here.
    struct stat opened;
    bool known = fstat(fd, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
      result.kind = known ? kindOfMode(opened.st_mode) : FileKind::Other;
      ::close(fd);
      result.status = OpenStatus::NotRegular;
      return result;
    }
    if (useSharing() && !markSharing(fd, share)) {
      ::close(fd);
      result.status = OpenStatus::Busy;
      result.error = lockedByOtherProgram;
      return result;
    }
    // "w" empties the file, but only once the sharing check has let us in:
    // truncating before it would wipe a file another program holds.
    if (create && !exclusive && ftruncate(fd, 0) != 0) {
      result.error = errno;
      ::close(fd);
      result.status = OpenStatus::Failed;
      return result;
    }
    result.status = OpenStatus::Opened;
    result.file = std::make_unique<LinuxFile>(fd, text, readOnly, &faults_, &liveFiles_);
    return result;
  }

  std::vector<std::string> findFiles(const std::string& dosPattern, std::vector<PassedOverName>* passedOver) override {
    std::vector<std::string> names;
    HostPattern pattern = paths_.resolvePattern(dosPattern);
    if (pattern.directoryMissing) return names;
    DIR* handle = opendir(pattern.directory.c_str());
    if (!handle) return names;
    while (dirent* entry = readdir(handle)) {
      std::string name = entry->d_name;
      if (name == "." || name == ".." || !matchesWildcard(pattern.namePattern, name)) continue;
      // The entry itself, never what a link points at.
      FileKind kind = kindOfEntry(entry->d_type);
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        kind = lstat((pattern.directory + "/" + name).c_str(), &info) == 0 ? kindOfMode(info.st_mode) : FileKind::Other;
      }
      if (kind == FileKind::Regular)
        names.push_back(name);
      else if (passedOver)
        passedOver->push_back({name, kind});
    }
    closedir(handle);
    sortInDirectoryOrder(names);
    if (passedOver)
      std::sort(passedOver->begin(), passedOver->end(),
                [](const PassedOverName& a, const PassedOverName& b) { return a.name < b.name; });
    return names;
  }

  void pause(int milliseconds) override {
    if (milliseconds <= 0) return;
    if (beforePause) beforePause();
    timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
  }

  int runProgram(const std::string& name) override {
    std::string path = findProgram(name);
    if (path.empty()) return -1;
    std::string argumentZero = name;
    char* argv[] = {argumentZero.data(), nullptr};
    pid_t child;
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);  // killed: a failure, as a shell reports it
  }

  bool sharingAvailable() override { return useSharing(); }

  void closeEveryFile() override {
    for (LinuxFile* file : liveFiles_) file->closeDescriptor();
  }

  PublishResult publishFile(const std::string& dosTemp, const std::string& dosTarget, PublishMode mode) override {
    bool renameOnly = mode == PublishMode::RenameOnly;
    PublishResult result;
    HostPath temp = paths_.resolve(dosTemp, false);
    HostPath target = paths_.resolve(dosTarget, false);
    if (target.exists) {
      result.status = PublishStatus::Exists;
      return result;
    }
    if (!temp.exists || target.directoryMissing) {
      result.error = ENOENT;
      return result;
    }
    int error = 0;
    if (!renameOnly) {
      if (link(temp.path.c_str(), target.path.c_str()) == 0) {
        faults_.noteFileChange();
        result.status = PublishStatus::Published;
        result.linked = true;
        return result;
      }
      error = errno;
    }
    if (renameOnly || noHardLinks(error)) {
      if (renameat2(AT_FDCWD, temp.path.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE) == 0) {
        faults_.noteFileChange();
        result.status = PublishStatus::Published;
        return result;
      }
      error = errno;
    }
    result.status = error == EEXIST ? PublishStatus::Exists : PublishStatus::Failed;
    result.error = error;
    return result;
  }

  CallResult removeFile(const std::string& dosPath) override {
    HostPath host = paths_.resolve(dosPath, false);
    if (!host.exists) return {};
    CallResult result;
    if (unlink(host.path.c_str()) != 0 && errno != ENOENT) result.error = errno;
    faults_.noteFileChange();
    return result;
  }

  DirectoryCheck checkDirectory(const std::string& dosPath) override {
    DirectoryCheck check;
    HostPath host = paths_.resolve(dosPath, true);
    struct stat info;
    if (host.directoryMissing || !host.exists || stat(host.path.c_str(), &info) != 0) {
      check.error = host.exists ? errno : ENOENT;
      return check;
    }
    if (!S_ISDIR(info.st_mode)) {
      check.status = DirectoryStatus::NotDirectory;
      check.error = ENOTDIR;
      return check;
    }
    // access() also reports a read-only file system (EROFS), for root too.
    if (access(host.path.c_str(), W_OK | X_OK) != 0) {
      check.status = DirectoryStatus::NotWritable;
      check.error = errno;
      return check;
    }
    check.status = DirectoryStatus::Usable;
    return check;
  }

  PathFacts pathFacts(const std::string& dosPath) override {
    PathFacts facts;
    HostPath host = paths_.resolve(dosPath, true);
    struct stat info;
    if (host.directoryMissing || !host.exists) {
      facts.error = ENOENT;
      return facts;
    }
    if (stat(host.path.c_str(), &info) != 0) {
      facts.error = errno;
      return facts;
    }
    facts.exists = true;
    facts.directory = S_ISDIR(info.st_mode);
    facts.size = info.st_size;
    facts.permissions = info.st_mode & 07777;
    facts.owner = info.st_uid;
    facts.group = info.st_gid;
    facts.writable = access(host.path.c_str(), W_OK) == 0;
    return facts;
  }

  CallResult syncDirectory(const std::string& dosPath) override {
    HostPath host = paths_.resolve(dosPath, true);
    int fd = ::open(host.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno};
    CallResult result;
    if (fsync(fd) != 0) result.error = errno;
    ::close(fd);
    return result;
  }

  int64_t nowNanoseconds() override { return clockNanoseconds(CLOCK_REALTIME); }
  int64_t monotonicNanoseconds() override { return clockNanoseconds(CLOCK_MONOTONIC); }

  std::optional<std::string> environmentValue(const std::string& name) override { return hostEnvironment(name); }

  OpenResult openLog(const std::string& hostPath) override {
    OpenResult result;
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      result.error = errno;
      result.status = statusFromErrno(result.error);
      return result;
    }
    result.status = OpenStatus::Opened;
    result.file = std::make_unique<LinuxFile>(fd, false, false, nullptr, nullptr);
    return result;
  }

  RunLock holdRunLock(const std::string& dosPath) override {
    HostPath host = paths_.resolve(dosPath, true);
    if (!host.exists) return {RunLockStatus::Missing, ENOENT};
    // Never closed: the lock lasts as long as the process. A write lock
    // needs a descriptor open for writing.
    int fd = ::open(host.path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {errno == ENOENT ? RunLockStatus::Missing : RunLockStatus::Unavailable, errno};
    int error = 0;
    if (lockRegion(fd, runLockByte, 1, error)) return {RunLockStatus::Held, 0};
    ::close(fd);
    return {error == EAGAIN || error == EACCES ? RunLockStatus::TakenByOther : RunLockStatus::Unavailable, error};
  }

  DosPathResolver& paths() { return paths_; }

 private:
  bool useSharing() {
    if (sharing_ == Sharing::Unknown) sharing_ = ofdLocksSupported() ? Sharing::Supported : Sharing::Unsupported;
    return sharing_ == Sharing::Supported;
  }

  DosPathResolver paths_;
  FaultInjection faults_;
  std::set<LinuxFile*> liveFiles_;  // every file open through this system
  enum class Sharing { Unknown, Supported, Unsupported } sharing_ = Sharing::Unknown;
};

System* installed = nullptr;

}  // namespace

const char* fileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Regular: return "regular file";
    case FileKind::Link: return "symbolic link";
    case FileKind::Fifo: return "FIFO";
    case FileKind::Device: return "device";
    case FileKind::Directory: return "directory";
    case FileKind::Socket: return "socket";
    case FileKind::Other: break;
  }
  return "special file";
}

std::string errorText(int error) {
  return error == lockedByOtherProgram ? "locked by another program" : std::strerror(error);
}

System& linuxSystem() {
  static LinuxSystem* system = new LinuxSystem;  // used by exit routines: never destroyed
  return *system;
}


std::string hostPathOf(const std::string& dosPath) {
  return static_cast<LinuxSystem&>(linuxSystem()).paths().resolve(dosPath).path;
}

// Every transfer asks for the system in force, several times: a plain load.
System& os() {
  if (installed == nullptr) installed = &linuxSystem();
  return *installed;
}

void installSystem(System* system) { installed = system != nullptr ? system : &linuxSystem(); }

}  // namespace platform
