// What keeps a run from losing or doubling mail apart from the kill series:
// one run at a time, the echo directory checked before a pointer moves,
// leftovers of a crashed export settled, stored messages still being
// written left for the next run, and SIGTERM ending the run at a safe point.
#include <signal.h>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "busy_base.h"
#include "child_process.h"
#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace robustness;
using testing_support::ChildProcess;
using testing_support::TempDir;

namespace {

testing_support::ProcessResult runHarlow(const fs::path& directory) {
  return testing_support::runBuiltProgram("harlow", directory, HARLOW_BUILD_DIR);
}

// Waits (bounded) until the run has got past its start-up.
bool waitForFile(const fs::path& path) {
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Each stored message posted once and each local message exported once.
void expectEverythingOnce(const fs::path& directory, int locals, int foreign) {
  BaseState base = readBase(directory / "BBS", busyConference);
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  EchoState echo = readEcho(directory / "ECHO");
  for (int i = 1; i <= foreign; ++i) EXPECT_EQ(base.count("Far Away", foreignSubject(i)), 1) << foreignSubject(i);
  for (int i = 1; i <= locals; ++i) {
    EXPECT_EQ(base.count("Local Author", localSubject(i)), 1) << localSubject(i);
    EXPECT_EQ(echo.count("Local Author", localSubject(i)), 1) << localSubject(i);
  }
  EXPECT_EQ(echo.partial + echo.temporaries, 0);
}

TEST(RunLock, ASecondRunIsRefusedAndAKilledRunDoesNotBlockTheNext) {
  TempDir dir;
  buildBusyTree(dir.path(), 300, 300);
  ChildProcess first({"harlow"}, dir.path());
  ASSERT_TRUE(waitForFile(existing(dir.path(), "1.CRC")));
  first.killGroup(SIGSTOP);  // holds its lock, changes nothing meanwhile

  std::map<std::string, std::string> before = testing_support::filesUnder(dir.path());
  testing_support::ProcessResult second = runHarlow(dir.path());
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.output.find("Another Harlow run is working in this directory"), std::string::npos)
      << second.output;
  EXPECT_EQ(testing_support::filesUnder(dir.path()), before) << "the refused run touched nothing";

  first.killGroup(SIGKILL);
  first.waitFor(10s);
  EXPECT_EQ(runHarlow(dir.path()).exitCode, 0) << "the kernel let go of the killed run's lock";
  expectEverythingOnce(dir.path(), 300, 300);
}

struct DirectoryCase {
  const char* name;
  void (*prepare)(const fs::path& echo);
  const char* message;
  const char* shownName;  // a name that is not there is shown as it would be made, in lower case
};

// The link is passed over: one line on standard error, exit code 3, its
// pointer where it was; reset.exe still runs.
TEST(EchoDirectoryCheck, AnUnusableDirectoryPassesOverTheLinkBeforeAnyPointerMoves) {
  DirectoryCase cases[] = {
      {"missing", [](const fs::path& echo) { fs::remove_all(echo); }, "missing (No such file or directory)", "echo"},
      {"a file", [](const fs::path& echo) {
         fs::remove_all(echo);
         testing_support::writeWholeFile(echo, "not a directory");
       },
       "is not a directory (Not a directory)", "ECHO"},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    buildBusyTree(dir.path(), 5, 0);
    c.prepare(dir.path() / "ECHO");
    auto start = std::chrono::steady_clock::now();
    testing_support::ProcessResult result = runHarlow(dir.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "no waiting out";
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "");
    std::string expected = "harlow: conference 1 (echo directory ECHO) passed over: echo directory " +
                           (dir.path() / c.shownName).string() + " " + c.message + "; nothing of it moved this run\n";
    EXPECT_EQ(result.errors, expected);
    EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{0}) << "the pointer stayed";
  }
}

// A read-only file system, in a mount namespace of its own so that nothing
// outlives the run (root may write anywhere else, so chmod would not do).
TEST(EchoDirectoryCheck, AReadOnlyFileSystemIsNamedAndNotWaitedOut) {
  if (std::system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespaces here";
  TempDir dir;
  buildBusyTree(dir.path(), 5, 0);
  std::string command = "cd '" + dir.path().string() + "' && PATH='" + HARLOW_BUILD_DIR +
                        "':$PATH unshare -m sh -c 'mount --bind -o ro ECHO ECHO && exec " +
                        testing_support::builtProgram("harlow") + "' </dev/null >out.txt 2>&1";
  auto start = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "no waiting out";
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(readFile(dir.path() / "out.txt").find("passed over: echo directory " + (dir.path() / "ECHO").string() +
                                                  " not writable (Read-only file system)"),
            std::string::npos)
      << readFile(dir.path() / "out.txt");
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{0});
}

// Leftovers of an export killed mid-way: message 1's temporary was published
// as 2.msg (two links), message 2's was cut off before publication. The run
// keeps 2.msg, does not send message 1 again, sends message 2 whole, and
// removes both temporaries.
TEST(LeftoverSettlement, APublishedTemporaryMovesThePointerAnUnpublishedOneGoesOutAgain) {
  TempDir dir;
  buildBusyTree(dir.path(), 3, 0);
  fs::path echo = dir.path() / "ECHO";
  // Its header is the one the export builds from message 1 (date included).
  std::string published = storedMessage("Local Author", localSubject(1), "Local text number 1\r\n");
  published.replace(144, 20, std::string("15 Jan 94  10:30:00") + '\0');
  testing_support::writeWholeFile(echo / ".harlow-1-1.tmp", published);
  fs::create_hard_link(echo / ".harlow-1-1.tmp", echo / "2.msg");
  testing_support::writeWholeFile(echo / ".harlow-1-2.tmp", storedMessage("Local Author", localSubject(2), "Lo"));
  // A temporary of another conference is not this one's to settle.
  testing_support::writeWholeFile(echo / ".harlow-12-1.tmp", "x");

  ASSERT_EQ(runHarlow(dir.path()).exitCode, 0);
  EchoState state = readEcho(echo);
  EXPECT_EQ(state.count("Local Author", localSubject(1)), 1) << "not exported a second time";
  EXPECT_EQ(state.count("Local Author", localSubject(2)), 1);
  EXPECT_EQ(state.count("Local Author", localSubject(3)), 1);
  EXPECT_EQ(state.temporaries, 1);
  EXPECT_TRUE(fs::exists(echo / ".harlow-12-1.tmp"));
  EXPECT_EQ(state.partial, 0) << "the cut temporary never came out";
  // Past the three local messages (the import then posts the hand-made 2.msg,
  // whose text the ring never saw, as message 4).
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{4});
}

void setModified(const fs::path& path, time_t when) {
  struct utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// A stored message without its NUL that changed a moment ago is another
// program's unfinished work: left alone, and posted whole by the next run
// once it is done. One without its NUL that has lain there for an hour is
// read as it is.
TEST(StillBeingWritten, AFreshFileWithoutItsNulWaitsForTheNextRunAnOldOneIsRead) {
  TempDir dir;
  buildBusyTree(dir.path(), 0, 0);
  fs::path echo = dir.path() / "ECHO";
  std::string fresh = storedMessage("Far Away", foreignSubject(1), "Foreign text number 1\r\nfrom afar\r\n");
  std::string old = storedMessage("Far Away", foreignSubject(2), "Foreign text number 2\r\n");
  testing_support::writeWholeFile(echo / "2.msg", fresh.substr(0, fresh.size() - 12));
  testing_support::writeWholeFile(echo / "3.msg", old.substr(0, old.size() - 1));
  setModified(echo / "3.msg", std::time(nullptr) - 3600);

  ASSERT_EQ(runHarlow(dir.path()).exitCode, 0);
  BaseState base = readBase(dir.path() / "BBS", busyConference);
  EXPECT_EQ(base.count("Far Away", foreignSubject(1)), 0);
  EXPECT_EQ(base.count("Far Away", foreignSubject(2)), 1);

  testing_support::writeWholeFile(echo / "2.msg", fresh);
  ASSERT_EQ(runHarlow(dir.path()).exitCode, 0);
  base = readBase(dir.path() / "BBS", busyConference);
  ASSERT_EQ(base.count("Far Away", foreignSubject(1)), 1);
  EXPECT_EQ(base.count("Far Away", foreignSubject(2)), 1);
  for (const PostedMessage& message : base.messages) {
    if (message.subject == foreignSubject(1)) {
      EXPECT_EQ(message.text, "Foreign text number 1\rfrom afar\r");
    }
  }
}

TEST(StopSignals, SigtermEndsTheRunBetweenMessagesAndTheNextRunGoesOn) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    buildBusyTree(dir.path(), 300, 300);
    ChildProcess run({"harlow"}, dir.path());
    ASSERT_TRUE(waitForFile(existing(dir.path(), "1.CRC")));
    std::this_thread::sleep_for(50ms);
    ::kill(run.pid(), signal);
    std::optional<int> code = run.waitOrKill(20s);
    if (!code || *code == 0) continue;  // the run had already ended
    EXPECT_EQ(*code, 1);
    EXPECT_NE(run.output().find("Harlow stopped by SIG"), std::string::npos) << run.output();
    EXPECT_EQ(run.output().find('\n'), std::string::npos) << "one line";
    ASSERT_EQ(runHarlow(dir.path()).exitCode, 0);
    expectEverythingOnce(dir.path(), 300, 300);
  }
}

}  // namespace
