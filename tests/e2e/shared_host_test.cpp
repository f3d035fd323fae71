// Hostile echo directories on a shared host: the real harlow run as root
// over a tree that belongs to an ordinary user, with links, special files and
// planted names among the stored messages. Each case is compared with a twin
// tree without the hostile entry.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::ordinaryUser;
using testing_support::readWholeFile;
using testing_support::storedMessageBytes;
using testing_support::TempDir;
using testing_support::TestUser;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

// Runs harlow twice over a small tree for each planted entry, first as root and then as the test
// user, and compares the message base after each run with that of a twin tree. The twin is built
// and run before the cases, so its two results serve them all. The secret file and the text of
// /etc/passwd are shared too, and must be unchanged after each root run. Within a case the order
// is fixed: build, plant, hand the tree to the user, run, check, run again.
constexpr const char* testUser = "harlowtest17";
const std::string secretMarker = "HARLOW-SECRET-MARKER-7f3a91";

// lchown changes a link itself, so a planted link to /etc/passwd or to the secret leaves its
// target with root. The iterator does not enter linked directories either. A failed ASSERT here
// ends this helper, not the test that called it.
void chownTree(const fs::path& root, const TestUser& user) {
  ASSERT_EQ(lchown(root.c_str(), user.uid, user.gid), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    ASSERT_EQ(lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
}

// A Harlow directory: two foreign stored messages and one local network
// message waiting to go out.
void buildTree(const fs::path& root) {
  VelmorTree tree(root / "BBS");
  tree.writeSystem("Joe Sysop");
  int conference = tree.addConference("Fido Echo", networkConference);
  tree.appendMessage(conference, {.from = "Local Author", .subject = "Waiting local", .lines = {"goes out"},
                                  .status = networkMessage});
  writeWholeFile(root / "ECHO" / "2.msg", storedMessageBytes({.subject = "First foreign"}, "from afar\r\n"));
  writeWholeFile(root / "ECHO" / "3.msg", storedMessageBytes({.subject = "Second foreign"}, "also from afar\r\n"));
  writeHarlowCfg(root, {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}},
                        .extraLines = {"LOGFILE=harlow.log"}});
  // One entry, for the one conference the tree has.
  writeHarlowHgh(root, {0});
}

// Bounded: a run that hangs on a special file is ended by timeout (124).
testing_support::ProcessResult runHarlow(const fs::path& root, const std::string& asUser = "") {
  // As root the command is "timeout 30 harlow". For a user it becomes "setpriv --reuid=...
  // --regid=... --init-groups timeout 30 harlow", so timeout and harlow both run without root. The
  // one name stands for user and group alike.
  std::vector<std::string> arguments;
  if (!asUser.empty()) {
    arguments = {"--reuid=" + asUser, "--regid=" + asUser, "--init-groups", "/usr/bin/timeout"};
  }
  arguments.insert(arguments.end(), {"30", testing_support::builtProgram("harlow")});
  return testing_support::runBuiltProgram(asUser.empty() ? "/usr/bin/timeout" : "/usr/bin/setpriv", root,
                                          HARLOW_BUILD_DIR, arguments);
}

// Headers and texts of the tree's conference in one string, so a single comparison covers both
// files byte for byte.
std::string messageBase(const fs::path& root) {
  return readWholeFile(root / "BBS" / "MWORK" / "M0001.HDR") + readWholeFile(root / "BBS" / "MWORK" / "M0001.TXT");
}

// Links are skipped because reading through the planted one would find the marker in the secret
// itself. Special files are skipped because opening a FIFO without a writer would block.
bool treeHolds(const fs::path& root, const std::string& marker) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::error_code ignored;
    if (entry.is_symlink(ignored) || !entry.is_regular_file(ignored)) continue;
    if (readWholeFile(entry.path()).find(marker) != std::string::npos) return true;
  }
  return false;
}

// The names of every entry, without following links, whose owner is not uid.
std::vector<std::string> notOwnedBy(const fs::path& root, uid_t uid) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) == 0 && info.st_uid != uid) names.push_back(entry.path().string());
  }
  return names;
}

// Harlow's own exports are told from the foreign messages by the "--- Harlow" line. A stored
// message has a 190-byte header with the subject at offset 72: for "Waiting local" the NUL is at
// 85, and 85 - 72 gives its 13 characters. The size check keeps offset 72 inside the bytes.
std::vector<std::string> exportedSubjects(const fs::path& echo) {
  std::vector<std::string> subjects;
  for (const auto& entry : fs::directory_iterator(echo)) {
    std::error_code ignored;
    if (entry.is_symlink(ignored) || !entry.is_regular_file(ignored)) continue;
    std::string bytes = readWholeFile(entry.path());
    if (bytes.size() > 190 && bytes.find("--- Harlow") != std::string::npos)
      subjects.push_back(bytes.substr(72, bytes.find('\0', 72) - 72));
  }
  return subjects;
}

// One planted entry. `what` labels failures, `logged` must occur somewhere in the log, and `plant`
// runs before the tree changes owner, so what it makes ends up as the user's.
struct Hostile {
  const char* what;
  std::string name;      // in the echo directory
  std::string logged;    // what the log says of it
  std::function<void(const fs::path& echo, const fs::path& secret)> plant;
};

TEST(SharedHost, HostileEchoDirectoriesAreReadAsTheOwnerAndOnlyTheirFilesAreTaken) {
  std::optional<TestUser> user = ordinaryUser(testUser);
  if (!user) GTEST_SKIP() << "needs root and a test user (" << testUser << ") it can create";

  // Root's secret, in a directory anyone may pass through.
  TempDir secretDir;
  fs::permissions(secretDir.path(), fs::perms(0755));
  fs::path secret = secretDir.path() / "secret";
  writeWholeFile(secret, secretMarker + " root only\r\n");
  fs::permissions(secret, fs::perms(0600));
  // Read after ordinaryUser, so an account it may have added is already part of the expected text.
  std::string passwd = readWholeFile("/etc/passwd");

  // An empty target stands for the secret, whose path is handed over when the entry is planted.
  // The inner lambda holds its own copy of the target because it outlives this call.
  auto link = [](std::string target) {
    return [target](const fs::path& echo, const fs::path& s) {
      fs::create_symlink(target.empty() ? s : fs::path(target), echo / "9.MSG");
    };
  };
  const std::string sym = "(a symbolic link, not a file: never opened)";
  const Hostile cases[] = {
      {"a link to a root-only secret", "9.MSG", "left 9.MSG in ECHO " + sym, link("")},
      {"a link to /etc/passwd", "9.MSG", "left 9.MSG in ECHO " + sym, link("/etc/passwd")},
      {"a link to a directory", "9.MSG", "left 9.MSG in ECHO " + sym, link("/etc")},
      {"a dangling link", "9.MSG", "left 9.MSG in ECHO " + sym, link("/nowhere/at/all")},
      {"a FIFO", "10.MSG", "left 10.MSG in ECHO (a FIFO, not a file: never opened)",
       [](const fs::path& echo, const fs::path&) { ASSERT_EQ(mkfifo((echo / "10.MSG").c_str(), 0666), 0); }},
      {"a device node", "11.MSG", "left 11.MSG in ECHO (a device, not a file: never opened)",
       [](const fs::path& echo, const fs::path&) {
         ASSERT_EQ(mknod((echo / "11.MSG").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       }},
      {"a directory named like a stored message", "12.MSG",
       "left 12.MSG in ECHO (a directory, not a file: never opened)",
       [](const fs::path& echo, const fs::path&) { fs::create_directory(echo / "12.MSG"); }},
      {"a name with a newline", "4\n2026-12-24 03:30:01 [1] fatal: forged.MSG",
       "left 4\\n2026-12-24 03:30:01 [1] fatal: forged.MSG in ECHO (not a numbered stored message)",
       [](const fs::path& echo, const fs::path&) {
         // Logged raw, the part after the newline would form a line that matches `wellFormed`. The
         // search for the escaped name in `logged` is therefore what catches it, not the line
         // check.
         writeWholeFile(echo / "4\n2026-12-24 03:30:01 [1] fatal: forged.MSG",
                        storedMessageBytes({.subject = "Forged"}, "forged\r\n"));
       }},
      {"a name with ESC", "\x1b[2J.MSG", "left \\x1b[2J.MSG in ECHO (not a numbered stored message)",
       [](const fs::path& echo, const fs::path&) {
         writeWholeFile(echo / "\x1b[2J.MSG", storedMessageBytes({.subject = "Escape"}, "escape\r\n"));
       }},
      {"a planted two-link temporary with a huge number", ".harlow-1-2000000000.tmp",
       "left .harlow-1-2000000000.tmp in ECHO (not taken as a leftover of ours: its number is above the "
       "conference's highest)",
       [](const fs::path& echo, const fs::path&) {
         // The second name for the same file gives the temporary a link count of two.
         writeWholeFile(echo / ".x", "junk\n");
         fs::create_hard_link(echo / ".x", echo / ".harlow-1-2000000000.tmp");
       }},
  };

  // The twin: the same tree without the hostile entry, run the same way.
  TempDir twinDir;
  buildTree(twinDir.path());
  chownTree(twinDir.path(), *user);
  ASSERT_EQ(runHarlow(twinDir.path()).exitCode, 0);
  // Taken between the twin's two runs: `clean` is the state after the root run, `cleanAgain` after
  // the user's.
  std::string clean = messageBase(twinDir.path());
  ASSERT_EQ(runHarlow(twinDir.path(), testUser).exitCode, 0);
  std::string cleanAgain = messageBase(twinDir.path());

  std::regex wellFormed(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[\d+\] \S.*)");
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path root = dir.path();
    buildTree(root);
    c.plant(root / "ECHO", secret);
    // Also a link planted where the ring is first written.
    writeWholeFile(root / "target.txt", "untouched");
    fs::create_symlink(root / "target.txt", root / ".harlow-ring-1.crc.tmp");
    // Must follow all the planting: entries still owned by root would turn up in notOwnedBy and be
    // blamed on the run.
    chownTree(root, *user);

    testing_support::ProcessResult first = runHarlow(root);
    ASSERT_EQ(first.exitCode, 0) << first.output << first.errors;
    EXPECT_FALSE(treeHolds(root / "BBS", secretMarker)) << "the secret is in the message base";
    EXPECT_FALSE(treeHolds(root / "ECHO", secretMarker));
    EXPECT_EQ(readWholeFile(secret), secretMarker + " root only\r\n");
    EXPECT_EQ(readWholeFile("/etc/passwd"), passwd);
    EXPECT_EQ(readWholeFile(root / "target.txt"), "untouched") << "no write through the planted ring temporary";
    EXPECT_EQ(messageBase(root), clean) << "the regular stored messages posted as in the twin";
    // The whole list is compared, so a second copy of the export would fail as much as a missing
    // one.
    EXPECT_EQ(exportedSubjects(root / "ECHO"), std::vector<std::string>{"Waiting local"});
    EXPECT_EQ(notOwnedBy(root, user->uid), std::vector<std::string>{}) << "every file the run made is the user's";

    std::string log = readWholeFile(root / "harlow.log");
    EXPECT_NE(log.find("working as " + std::string(testUser) + ", the owner of " + fs::canonical(root).string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;

    // The next night without root: what a clean run does.
    testing_support::ProcessResult second = runHarlow(root, testUser);
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
    EXPECT_EQ(messageBase(root), cleanAgain);
    // Still one export: the second run must not send the waiting message again.
    EXPECT_EQ(exportedSubjects(root / "ECHO"), std::vector<std::string>{"Waiting local"});
    EXPECT_EQ(notOwnedBy(root, user->uid), std::vector<std::string>{});
    std::istringstream lines(readWholeFile(root / "harlow.log"));
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, wellFormed)) << line;
  }
}

}  // namespace
