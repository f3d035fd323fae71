// Every fatal message about a failed system call says why, after the text
// it always had, and the log line adds where the file lies on disk. A file
// that is there and will not open is never reported as missing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "platform/system.h"
#include "sharedio/shared_io.h"
#include "sharedio/system_fault.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

constexpr const char* testUser = "harlowtest78";

void buildTree(const fs::path& root, const std::string& velmor = "") {
  VelmorTree tree(root / "BBS");
  tree.writeSystem("Joe Sysop");
  int conference = tree.addConference("Fido Echo", networkConference);
  writeWholeFile(root / "ECHO" / "2.msg",
                 testing_support::storedMessageBytes({.subject = "Foreign"}, "from afar\r\n"));
  writeHarlowCfg(root, {.velmor = velmor.empty() ? tree.mainDirectory() : velmor,
                        .links = {{"CONF", conference, "ECHO"}},
                        .extraLines = {"LOGFILE=harlow.log"}});
  writeHarlowHgh(root, {0});
}

testing_support::ProcessResult runHarlow(const fs::path& root, const std::vector<std::string>& before = {}) {
  std::vector<std::string> arguments = before;
  arguments.push_back(testing_support::builtProgram("harlow"));
  return testing_support::runBuiltProgram("/usr/bin/env", root, HARLOW_BUILD_DIR, arguments);
}

// The log's fatal line and the disk path it names ("" when none).
std::string loggedDiskPath(const fs::path& root) {
  std::smatch found;
  std::string log = readWholeFile(root / "harlow.log");
  static const std::regex onDisk(R"(fatal \([^)]*\): [^\n]*\[on disk: ([^\]\n]+)\])");
  return std::regex_search(log, found, onDisk) ? found[1].str() : "";
}

struct ReasonCase {
  const char* what;
  std::function<void(const fs::path& root)> prepare;
  std::vector<std::string> environment;
  std::string messageStart;  // the text as it always was
  std::string reason;        // what follows it in parentheses
  bool onDisk = true;        // the file's directory is there: the log names the path
};

TEST(FaultReasons, FatalMessagesEndWithTheSystemsReasonAndTheLogNamesThePathOnDisk) {
  std::vector<ReasonCase> cases = {
      {"disk full at the first write", [](const fs::path& root) { buildTree(root); },
       {"HARLOW_FAIL_WRITE=1", "HARLOW_FAIL_ERRNO=ENOSPC"}, "", "No space left on device"},
      {"I/O error at the first write", [](const fs::path& root) { buildTree(root); },
       {"HARLOW_FAIL_WRITE=1", "HARLOW_FAIL_ERRNO=EIO"}, "", "Input/output error"},
      {"a missing Velmor directory",
       [](const fs::path& root) { buildTree(root, (root / "NOBBS").string()); }, {}, "Unable to open: ",
       "No such file or directory", false},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.prepare(dir.path());
    testing_support::ProcessResult result = runHarlow(dir.path(), c.environment);
    EXPECT_EQ(result.exitCode, 1);
    std::string message = result.output.substr(0, result.output.find('\n'));
    EXPECT_TRUE(message.starts_with(c.messageStart)) << message;
    EXPECT_TRUE(message.ends_with("(" + c.reason + ")")) << message;
    std::string diskPath = loggedDiskPath(dir.path());
    if (!c.onDisk) {
      EXPECT_EQ(diskPath, "");
      continue;
    }
    EXPECT_TRUE(fs::exists(fs::path(diskPath).parent_path())) << diskPath;
    EXPECT_TRUE(diskPath.starts_with(dir.path().string() + "/")) << readWholeFile(dir.path() / "harlow.log");
    // The path as it is on disk: no backslash.
    EXPECT_EQ(diskPath.find('\\'), std::string::npos) << diskPath;
  }
}

TEST(FaultReasons, ALockThatNeverCameIsAReason) {
  TempDir dir;  // the current directory
  testing_support::CatchFatal fatal;  // puts the retry policy back
  writeWholeFile(dir.path() / "DATA.DAT", std::string(16, 'x'));
  sharingActive() = true;
  retryPolicy() = {2, 0};
  platform::OpenResult holder = platform::os().open("DATA.DAT", "r+b", ShareMode::DenyNone);
  ASSERT_TRUE(holder.file);
  ASSERT_TRUE(holder.file->tryLock(0, 16));
  StreamHandle mine = openShared("DATA.DAT", "r+b", ShareMode::DenyNone);
  ASSERT_TRUE(mine);
  char bytes[16];
  EXPECT_EQ(lockedRead(bytes, 16, 1, mine.get()), 0u);
  EXPECT_EQ(testing_support::fatalMessageOf([&] {
              fatalSystemError(streamError(mine.get()), "DATA.DAT", "Disk read error: %s", "DATA.DAT");
            }),
            "Disk read error: DATA.DAT (locked by another program)");
  EXPECT_EQ(std::string(fatalErrorDiskPath()), (fs::canonical(dir.path()) / "DATA.DAT").string());
  sharingActive() = false;
}

// A root-owned HARLOW.CFG in the BBS's directory, run as the BBS's user:
// unreadable (0600) it is there, not missing; readable only (0644), the run
// cannot take its lock and must not go on without one.
TEST(FaultReasons, AHarlowCfgTheRunCannotWriteIsNeverCalledMissingNorRunWithoutItsLock) {
  std::optional<testing_support::TestUser> user = testing_support::ordinaryUser(testUser);
  if (!user) GTEST_SKIP() << "needs root and a test user (" << testUser << ") it can create";
  for (fs::perms mode : {fs::perms(0600), fs::perms(0644)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TempDir dir;
    buildTree(dir.path());
    fs::permissions(dir.path(), fs::perms(0755));
    ASSERT_EQ(chown(dir.path().c_str(), user->uid, static_cast<gid_t>(-1)), 0);
    fs::permissions(dir.path() / "HARLOW.CFG", mode);
    testing_support::ProcessResult result =
        runHarlow(dir.path(), {"setpriv", std::string("--reuid=") + testUser, std::string("--regid=") + testUser,
                               "--init-groups"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output.substr(0, result.output.find('\n')),
              "Unable to open HARLOW.CFG for writing, which the run lock needs (Permission denied)");
    EXPECT_FALSE(fs::exists(dir.path() / "1.CRC"));  // nothing was touched
  }
}

}  // namespace
