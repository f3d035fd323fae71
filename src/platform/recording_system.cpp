#include "platform/recording_system.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/dos_path.h"

namespace platform {
namespace {

// The log is written with one write(2) per change, so whatever way the run
// ends (exit() from a fatal error included) it holds every change made up
// to then. It is appended to: the programs the run starts (reset.exe)
// inherit the variable and record their changes in order with its own.
class OpLog {
 public:
  explicit OpLog(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
  ~OpLog() {
    if (fd_ >= 0) ::close(fd_);
  }
  void put(const std::string& line, const void* bytes = nullptr, size_t length = 0) {
    std::string text = line;
    if (bytes) text.append(static_cast<const char*>(bytes), length).push_back('\n');
    const char* at = text.data();
    size_t left = text.size();
    while (fd_ >= 0 && left > 0) {
      ssize_t put = ::write(fd_, at, left);
      if (put <= 0) break;
      at += put;
      left -= static_cast<size_t>(put);
    }
  }

 private:
  int fd_;
};

// The absolute host path of a DOS path as it stands now: the directory by
// its real path, the name as found (or as it would be created).
std::string absoluteHostPath(DosPathResolver& paths, const std::string& dosPath) {
  std::string host = paths.resolve(dosPath, true).path;
  size_t slash = host.rfind('/');
  std::string directory = slash == std::string::npos ? "." : host.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  char real[PATH_MAX];
  if (!realpath(directory.c_str(), real)) return host;
  std::string result = real;
  if (result != "/") result += "/";
  return result + name;
}

class RecordingFile : public File {
 public:
  RecordingFile(std::unique_ptr<File> inner, long number, OpLog& log)
      : inner_(std::move(inner)), id_(std::to_string(number)), log_(log) {}

  bool seek(int64_t offset, SeekFrom from) override { return inner_->seek(offset, from); }
  int64_t tell() override { return inner_->tell(); }
  size_t read(void* buffer, size_t itemSize, size_t itemCount) override {
    return inner_->read(buffer, itemSize, itemCount);
  }
  size_t write(const void* buffer, size_t itemSize, size_t itemCount) override {
    int64_t at = inner_->tell();
    size_t done = inner_->write(buffer, itemSize, itemCount);
    int64_t moved = inner_->tell() - at;
    if (moved > 0)
      log_.put("W " + id_ + " " + std::to_string(at) + " " + std::to_string(moved) + "\n", buffer,
               static_cast<size_t>(moved));
    return done;
  }
  char* readLine(char* buffer, int capacity) override { return inner_->readLine(buffer, capacity); }
  bool flush() override { return inner_->flush(); }
  bool tryLock(int64_t offset, int64_t length) override { return inner_->tryLock(offset, length); }
  void unlock(int64_t offset, int64_t length) override { inner_->unlock(offset, length); }
  bool truncate(int64_t length) override {
    bool done = inner_->truncate(length);
    if (done) log_.put("T " + id_ + " " + std::to_string(length) + "\n");
    return done;
  }
  bool syncData() override {
    bool done = inner_->syncData();
    if (done) log_.put("S " + id_ + "\n");
    return done;
  }
  void startWriteback() override { inner_->startWriteback(); }
  FileFacts facts() override { return inner_->facts(); }
  int lastError() const override { return inner_->lastError(); }

 private:
  std::unique_ptr<File> inner_;
  std::string id_;
  OpLog& log_;
};

class RecordingSystem : public System {
 public:
  RecordingSystem(System& inner, const std::string& logPath) : inner_(inner), log_(logPath) {}

  OpenResult open(const std::string& dosPath, const std::string& mode, ShareMode share) override {
    bool existed = paths_.resolve(dosPath, true).exists;
    OpenResult result = inner_.open(dosPath, mode, share);
    if (result.status != OpenStatus::Opened) return result;
    // Numbered apart from those of the other processes writing the log.
    long number = static_cast<long>(getpid()) * 1000000 + ++opens_;
    bool created = !existed;
    log_.put("O " + std::to_string(number) + " " + (created ? "1 " : "0 ") + absoluteHostPath(paths_, dosPath) + "\n");
    // "w+b" empties a file that was there.
    if (!created && !mode.empty() && mode[0] == 'w') log_.put("T " + std::to_string(number) + " 0\n");
    result.file = std::make_unique<RecordingFile>(std::move(result.file), number, log_);
    return result;
  }
  std::vector<std::string> findFiles(const std::string& dosPattern, std::vector<PassedOverName>* passedOver) override {
    return inner_.findFiles(dosPattern, passedOver);
  }
  // The hook set on this system, which is the one in force; the inner one
  // then has none of its own.
  void pause(int milliseconds) override {
    if (milliseconds > 0 && beforePause) beforePause();
    inner_.pause(milliseconds);
  }
  int runProgram(const std::string& name) override { return inner_.runProgram(name); }
  bool sharingAvailable() override { return inner_.sharingAvailable(); }
  void closeEveryFile() override { inner_.closeEveryFile(); }
  PublishResult publishFile(const std::string& dosTemp, const std::string& dosTarget, PublishMode mode) override {
    std::string from = absoluteHostPath(paths_, dosTemp);
    PublishResult result = inner_.publishFile(dosTemp, dosTarget, mode);
    if (result.status == PublishStatus::Published)
      log_.put(std::string(result.linked ? "L " : "R ") + from + "\t" + absoluteHostPath(paths_, dosTarget) + "\n");
    return result;
  }
  CallResult removeFile(const std::string& dosPath) override {
    HostPath host = paths_.resolve(dosPath, false);
    std::string path = host.exists ? absoluteHostPath(paths_, dosPath) : "";
    CallResult removed = inner_.removeFile(dosPath);
    if (host.exists && removed) log_.put("U " + path + "\n");
    return removed;
  }
  DirectoryCheck checkDirectory(const std::string& dosPath) override { return inner_.checkDirectory(dosPath); }
  PathFacts pathFacts(const std::string& dosPath) override { return inner_.pathFacts(dosPath); }
  CallResult syncDirectory(const std::string& dosPath) override {
    CallResult done = inner_.syncDirectory(dosPath);
    if (done) {
      char real[PATH_MAX];
      std::string host = paths_.resolve(dosPath, true).path;
      log_.put("D " + std::string(realpath(host.c_str(), real) ? real : host.c_str()) + "\n");
    }
    return done;
  }
  int64_t nowNanoseconds() override { return inner_.nowNanoseconds(); }
  int64_t monotonicNanoseconds() override { return inner_.monotonicNanoseconds(); }
  std::optional<std::string> environmentValue(const std::string& name) override {
    return inner_.environmentValue(name);
  }
  // The log is no file of the run's protocol: not recorded.
  OpenResult openLog(const std::string& hostPath) override { return inner_.openLog(hostPath); }
  RunLock holdRunLock(const std::string& dosPath) override { return inner_.holdRunLock(dosPath); }

 private:
  System& inner_;
  // Its own, apart from the inner system's: what it asks of the disk is the
  // same, and a fresh look costs only the recorded runs.
  DosPathResolver paths_;
  OpLog log_;
  long opens_ = 0;
};

}  // namespace

std::unique_ptr<System> makeRecordingSystem(System& inner, const std::string& logPath) {
  return std::make_unique<RecordingSystem>(inner, logPath);
}

void recordFileOpsIfAsked() {
  std::optional<std::string> log = os().environmentValue("HARLOW_RECORD_FILE_OPS");
  if (!log || log->empty()) return;
  installSystem(makeRecordingSystem(linuxSystem(), *log).release());  // lives as long as the process
}

}  // namespace platform
