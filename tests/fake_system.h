// An in-memory System for tests of the layers above the OS boundary: files
// are byte strings, and a test can make opens or locks fail for a number of
// attempts. It records what was asked of it.
//
// The directory model: a file's key is its DOS path; a path is found under
// its exact key first, then under any key that differs only in letter case
// or in "/" for "\" (as DOS names are found). A file's directory is its key
// up to the last separator, so findFiles lists the names in a directory that
// match the pattern, in the real directory order, and an exclusive "w+bx"
// create of a name that is taken reports Exists.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace testing_support {

class FakeSystem : public platform::System {
 public:
  struct FakeFileData {
    std::string bytes;
    int64_t links = 1;  // names the file has, as facts() reports them
  };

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

  // Publishing moves the bytes to the new name (as a link would share them).
  platform::PublishResult publishFile(const std::string& temp, const std::string& target) override;
  bool removeFile(const std::string& path) override;
  // What checkDirectory answers: the entry for the path (letter case and
  // separators as for files), else `directory`.
  platform::DirectoryCheck directory{platform::DirectoryStatus::Usable, 0};
  std::map<std::string, platform::DirectoryCheck> directories;
  platform::DirectoryCheck checkDirectory(const std::string& path) override;
  // A file is a file (mode 0644, writable, owner 0); a name that is no file
  // is a directory when files lie under it or `directories` names it (as
  // usable or not writable); anything else is missing.
  platform::PathFacts pathFacts(const std::string& path) override;
  bool syncDirectory(const std::string&) override { return true; }
  int64_t now = 0;
  int64_t nowNanoseconds() override { return now; }
  platform::RunLockStatus holdRunLock(const std::string&) override { return platform::RunLockStatus::Held; }
};

// Installs a FakeSystem for the lifetime of the object.
class UseFakeSystem {
 public:
  UseFakeSystem() { platform::installSystem(&fake); }
  ~UseFakeSystem() { platform::installSystem(nullptr); }
  FakeSystem fake;
};

}  // namespace testing_support
