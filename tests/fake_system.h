// An in-memory System for tests of the layers above the OS boundary: files
// are byte strings, and a test can make opens or locks fail for a number of
// attempts. It records what was asked of it.
//
// It keeps what the crash protocols read back: each file's link count (a
// publication by link gives the temporary a second name, a removal takes
// one away), its modification time (set on every change from the fake's
// wall clock), and clocks that only the test moves. It can stop the process
// before its k-th step (a file change or a sync; a kill: everything written
// stays) and then cut the power: what was not synced (a file's bytes by
// syncData, a directory's names by syncDirectory) is lost.
//
// The directory model: a file's key is its DOS path; a path is found under
// its exact key first, then under any key that differs only in letter case
// or in "/" for "\" (as DOS names are found). A file's directory is its key
// up to the last separator, so findFiles lists the names in a directory that
// match the pattern, in the real directory order, and an exclusive "w+bx"
// create of a name that is taken reports Exists.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace testing_support {

class FakeSystem : public platform::System {
 public:
  struct FakeFileData {
    std::string bytes;
    int64_t links = 1;  // names the file has, as facts() reports them
    int64_t modifiedNanoseconds = 0;
    std::string durableBytes;  // what syncData last put on the disk
  };

  // Thrown before the crashAtStep-th step is taken: the process stops
  // there as a SIGKILL (or the power) would stop it.
  struct Crash {};

  std::map<std::string, std::shared_ptr<FakeFileData>> files;
  int busyOpens = 0;      // the next this many opens report a sharing violation
  int deniedOpens = 0;    // the next this many opens report a permission error
  int failedLocks = 0;    // the next this many lock attempts fail
  int pauses = 0;
  int lockCalls = 0;
  int unlockCalls = 0;
  // Names that are there but are no regular file (a link, a FIFO, a
  // directory), by path: findFiles passes them over, an open finds them
  // NotRegular.
  std::map<std::string, platform::FileKind> specials;
  // Paths every open of which fails with this status (Busy, Denied, ...).
  std::map<std::string, platform::OpenStatus> failingOpens;
  std::vector<std::string> opened;  // "path mode"
  // What reaches the files, in order: "write path@offset", "sync path"
  // (data sync), "publish target".
  std::vector<std::string> events;
  // A file system without hard links: a publication is a rename.
  bool hardLinks = true;
  // 0: never; k: the k-th step (a create, a write, a truncation, a
  // publication, a removal, a data or directory sync) throws Crash. steps
  // counts them.
  long crashAtStep = 0;
  long steps = 0;
  // Counts one step; throws Crash when it is the one asked for.
  void noteStep();
  // The power goes: each file keeps only what was synced, and a directory
  // only the names it had at its last syncDirectory (the files the test
  // added count as synced). Link counts follow the names left.
  void cutPower();
  // Called after every read of a file: another program at work meanwhile.
  std::function<void()> afterRead;
  // The environment the program reads (environmentValue).
  std::map<std::string, std::string> environment;

  // Puts a file with these bytes under path, replacing any.
  void addFile(const std::string& path, const std::string& bytes);
  // Every file under root on disk, keyed dosRoot\relative\path (no
  // leading backslash when dosRoot is empty).
  void addTree(const std::filesystem::path& root, const std::string& dosRoot);
  // The file found under path as an open would find it; nullptr when none.
  std::shared_ptr<FakeFileData> find(const std::string& path) const;

  platform::OpenResult open(const std::string& path, const std::string& mode, platform::ShareMode share) override;
  std::vector<std::string> findFiles(const std::string& pattern,
                                     std::vector<platform::PassedOverName>* passedOver = nullptr) override;
  void pause(int) override { ++pauses; }
  int runProgram(const std::string&) override { return -1; }
  bool sharingAvailable() override { return true; }
  void closeEveryFile() override {}

  // Publishing gives the bytes a second name (a link, the temporary then has
  // two) or, without hardLinks, moves them to the new name.
  platform::PublishResult publishFile(const std::string& temp, const std::string& target,
                                      platform::PublishMode mode) override;
  platform::CallResult removeFile(const std::string& path) override;
  // What checkDirectory answers: the entry for the path (letter case and
  // separators as for files), else `directory`.
  platform::DirectoryCheck directory{platform::DirectoryStatus::Usable, 0};
  std::map<std::string, platform::DirectoryCheck> directories;
  platform::DirectoryCheck checkDirectory(const std::string& path) override;
  // A file is a file (mode 0644, writable, owner 0); a name that is no file
  // is a directory when files lie under it or `directories` names it (as
  // usable or not writable); anything else is missing.
  platform::PathFacts pathFacts(const std::string& path) override;
  platform::CallResult syncDirectory(const std::string& path) override;
  // The wall clock (file times, dates) and the monotonic one; a test moves
  // them, nothing else does.
  int64_t now = 0;
  int64_t monotonic = 0;
  void advanceClock(int64_t nanoseconds) {
    now += nanoseconds;
    monotonic += nanoseconds;
  }
  int64_t nowNanoseconds() override { return now; }
  int64_t monotonicNanoseconds() override { return monotonic; }
  std::optional<std::string> environmentValue(const std::string& name) override;
  // The log is a file like the others, written at its end.
  platform::OpenResult openLog(const std::string& path) override;
  platform::RunLock holdRunLock(const std::string&) override { return {platform::RunLockStatus::Held, 0}; }

 private:
  // The names on the disk: those the test added, and those a directory
  // had at its last syncDirectory.
  std::map<std::string, std::shared_ptr<FakeFileData>> durable_;
};

// The host's files, programs and environment with clocks the test moves:
// for tests of real files that need a time of their choosing. Installed for
// its lifetime.
class HostSystemWithClock : public platform::System {
 public:
  HostSystemWithClock() { platform::installSystem(this); }
  ~HostSystemWithClock() override { platform::installSystem(nullptr); }
  HostSystemWithClock(const HostSystemWithClock&) = delete;
  HostSystemWithClock& operator=(const HostSystemWithClock&) = delete;

  int64_t now = 0;  // wall and monotonic clock, nanoseconds
  int64_t nowNanoseconds() override { return now; }
  int64_t monotonicNanoseconds() override { return now; }

  platform::OpenResult open(const std::string& path, const std::string& mode, platform::ShareMode share) override {
    return host().open(path, mode, share);
  }
  std::vector<std::string> findFiles(const std::string& pattern,
                                     std::vector<platform::PassedOverName>* passedOver = nullptr) override {
    return host().findFiles(pattern, passedOver);
  }
  void pause(int milliseconds) override { host().pause(milliseconds); }
  int runProgram(const std::string& name) override { return host().runProgram(name); }
  bool sharingAvailable() override { return host().sharingAvailable(); }
  void closeEveryFile() override { host().closeEveryFile(); }
  platform::PublishResult publishFile(const std::string& temp, const std::string& target,
                                      platform::PublishMode mode) override {
    return host().publishFile(temp, target, mode);
  }
  platform::CallResult removeFile(const std::string& path) override { return host().removeFile(path); }
  platform::DirectoryCheck checkDirectory(const std::string& path) override { return host().checkDirectory(path); }
  platform::PathFacts pathFacts(const std::string& path) override { return host().pathFacts(path); }
  platform::CallResult syncDirectory(const std::string& path) override { return host().syncDirectory(path); }
  std::optional<std::string> environmentValue(const std::string& name) override {
    return host().environmentValue(name);
  }
  platform::OpenResult openLog(const std::string& path) override { return host().openLog(path); }
  platform::RunLock holdRunLock(const std::string& path) override { return host().holdRunLock(path); }

 private:
  static platform::System& host() { return platform::linuxSystem(); }
};

// Installs a FakeSystem for the lifetime of the object. The fake starts
// with the shared-I/O policy of the system it replaces, as a test set it.
class UseFakeSystem {
 public:
  UseFakeSystem() {
    fake.retryPolicy = platform::os().retryPolicy;
    fake.sharingActive = platform::os().sharingActive;
    platform::installSystem(&fake);
  }
  ~UseFakeSystem() { platform::installSystem(nullptr); }
  FakeSystem fake;
};

}  // namespace testing_support
