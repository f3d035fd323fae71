// harlow --check and -C DIR, run as built: the check reports what a run
// would find and changes nothing at all; -C works in the directory named as
// if harlow had been started there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::storedMessageBytes;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

// Every name under root with its bytes (files), its size and its
// modification time to the nanosecond.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // Keyed by the path relative to root, so comparing two of these maps shows added, removed and
  // altered entries alike. A file created in a subdirectory and deleted again still shows, because
  // it moves that directory's modification time.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info;
    // lstat describes a symbolic link itself rather than its target. The mode goes into the facts
    // too, so a change of permissions or of file type counts as a change.
    lstat(entry.path().c_str(), &info);
    std::string facts = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    if (entry.is_regular_file()) facts += " " + readWholeFile(entry.path());
    entries[entry.path().lexically_relative(root).string()] = facts;
  }
  return entries;
}

// Two linked conferences with mail waiting both ways, a log, HARLOW.HGH.
HarlowConfig buildTree(const fs::path& root) {
  VelmorTree tree(root / "BBS");
  tree.writeSystem("Joe Sysop");
  // Returned to the caller so that a test can alter the settings and write HARLOW.CFG again. The
  // relative log name ends up beside HARLOW.CFG, where the earlier log is placed below.
  HarlowConfig config{.velmor = tree.mainDirectory(), .extraLines = {"LOGFILE=harlow.log"}};
  for (int c = 1; c <= 2; ++c) {
    tree.addConference("Echo", networkConference);
    // This message waits for export, the 2.msg below for import. Since 2 is taken, a real run
    // writes the exported message as 3.msg, which the -C test relies on.
    tree.appendMessage(c, {.subject = "Local", .status = networkMessage});
    std::string echo = "ECHO" + std::to_string(c);
    writeWholeFile(root / echo / "2.msg", storedMessageBytes({.subject = "Far"}, "text\r\n"));
    config.links.push_back({"CONF", c, echo});
  }
  writeHarlowCfg(root, config);
  // One entry per conference, both 0, so message 1 of each conference lies above its pointer and
  // is still to be exported.
  writeHarlowHgh(root, {0, 0});
  writeWholeFile(root / "harlow.log", "an earlier run\n");
  return config;
}

ProcessResult check(const fs::path& directory) {
  return runBuiltProgram("harlow", directory, HARLOW_BUILD_DIR, {"--check"});
}

bool hasLine(const std::string& output, const std::string& line) {
  // The added newline lets the first line of the output match as well. The whole line must agree,
  // and it must end in a newline, so a longer line that merely contains the text does not count.
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

TEST(Check, ACleanTreeGivesExitCode0AndNothingChanges) {
  TempDir dir;
  buildTree(dir.path());
  // Taken after the tree is complete and before the check starts. The existing log is part of it,
  // so even one line appended by the check would make the comparison fail.
  std::map<std::string, std::string> before = snapshot(dir.path());
  ProcessResult result = check(dir.path());
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(snapshot(dir.path()), before) << "bytes, names and times as they were";
  std::string base = dir.path().string();
  for (const std::string& line : std::vector<std::string>
       {std::string("HARLOW.CFG: address 1:234/5, 2 links"), "Velmor file " + base + "/BBS/SYSDAT1.DAT: 1 record",
        "Velmor file " + base + "/BBS/MWORK/MCONF.DAT: 2 records", "HARLOW.HGH: 2 entries, one per conference",
        "conference 1: echo directory " + base + "/ECHO1 usable", "conference 2: echo directory " + base + "/ECHO2 usable",
        "reset.exe: would be taken from " + testing_support::builtProgram("reset.exe"),
        "log: " + base + "/harlow.log, appended to", "harlow --check: a run would start cleanly (exit code 0)"})
    EXPECT_TRUE(hasLine(result.output, line)) << line << "\n" << result.output;
}

// Each fault on its own: the line the check gives and its exit code.
TEST(Check, EachFaultHasItsLineAndExitCode) {
  struct Case {
    const char* name;
    // Called after buildTree. It may damage the files on disk or edit config; an edit to config
    // takes effect because the loop writes HARLOW.CFG again afterwards. The lambdas capture
    // nothing, which lets them convert to this plain function pointer.
    void (*spoil)(const fs::path& root, HarlowConfig& config);
    std::string line;  // with {} for the directory
    int exitCode;
  };
  // The exit codes grade the faults: 0 when a line is merely ignored, 3 when a link is passed over
  // and the rest would run, 1 when a run would end. In the second case the configured ECHO2
  // appears as echo2 in the path, since a missing name is reported in lower case.
  Case cases[] = {
      {"unknown key", [](const fs::path&, HarlowConfig& c) { c.extraLines.push_back("CNF=1,echo/fido"); },
       "HARLOW.CFG line 7: unknown key CNF, line ignored", 0},
      {"missing echo directory", [](const fs::path& root, HarlowConfig&) { fs::remove_all(root / "ECHO2"); },
       "conference 2 (echo directory ECHO2) passed over: echo directory {}/echo2 missing (No such file or directory)", 3},
      {"no VELMOR=", [](const fs::path&, HarlowConfig& c) { c.velmor.clear(); },
       "HARLOW.CFG: Velmor main directory not specified! (a run would end here)", 1},
      {"conferences fewer than entries", [](const fs::path& root, HarlowConfig&) { writeHarlowHgh(root, {0, 0, 0}); },
       "HARLOW.HGH: MWORK\\MCONF.DAT holds 2 conferences, fewer than the 3 entries of HARLOW.HGH: nothing was "
       "changed. A conference file being rewritten needs only the next run; if conferences were really removed, run "
       "reset.exe once by hand to shorten HARLOW.HGH. (a run would end here)",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    HarlowConfig config = buildTree(dir.path());
    c.spoil(dir.path(), config);
    // Without a main directory the file is written by hand, so that it holds no VELMOR= line at
    // all.
    if (config.velmor.empty()) writeWholeFile(dir.path() / "HARLOW.CFG", "ADDRESS=1:2/3\r\nTAGLINE=t\r\nCONF=1,ECHO1\r\n");
    else writeHarlowCfg(dir.path(), config);
    // Must follow both the damage and the rewritten HARLOW.CFG; otherwise the test's own changes
    // would be taken for changes made by the check.
    std::map<std::string, std::string> before = snapshot(dir.path());
    ProcessResult result = check(dir.path());
    std::string line = c.line;
    // Only the second case has the placeholder: with the tree in /tmp/x, {}/echo2 becomes
    // /tmp/x/echo2. The other lines are compared as they stand.
    if (size_t at = line.find("{}"); at != std::string::npos) line.replace(at, 2, dir.path().string());
    EXPECT_TRUE(hasLine(result.output, line)) << line << "\n" << result.output;
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A root run works as the Harlow directory's owner, so the check judges
// writability for that owner: an echo directory only root may write into
// would cost its link.
TEST(Check, AsRootWritabilityIsJudgedForTheHarlowDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the tree to another user";
  TempDir dir;
  buildTree(dir.path());
  const uid_t nobody = 65534;
  // The iterator yields what is below the directory but not the directory itself, so that one is
  // handed over separately. Its owner is the user whose rights the check has to judge by.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
  ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
  // Has to come after the loop, which would otherwise give ECHO2 away again. With root as owner
  // and mode 0755, uid 65534 can list and enter the directory but not create files in it, while
  // root, who runs the check, could.
  ASSERT_EQ(chown((dir.path() / "ECHO2").c_str(), 0, 0), 0);
  fs::permissions(dir.path() / "ECHO2", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
  ProcessResult result = check(dir.path());
  EXPECT_EQ(result.exitCode, 3) << result.output;
  EXPECT_TRUE(hasLine(result.output, "conference 2 (echo directory ECHO2) passed over: echo directory " +
                                         dir.path().string() + "/ECHO2 not writable (Permission denied)"))
      << result.output;
  EXPECT_NE(result.output.find("run user: uid 65534"), std::string::npos) << result.output;

  // A HARLOW.CFG that owner may read but not write: no run lock, no run.
  ASSERT_EQ(chown((dir.path() / "HARLOW.CFG").c_str(), 0, 0), 0);
  fs::permissions(dir.path() / "HARLOW.CFG", fs::perms(0644));
  result = check(dir.path());
  // ECHO2 is still not writable at this point, yet the code is now 1 and not 3: a run that cannot
  // start outweighs a link passed over.
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("HARLOW.CFG: not writable by the user a run works as"), std::string::npos)
      << result.output;
}

TEST(DirectoryOption, DashCAndDirectoryWorkInTheDirectoryNamed) {
  TempDir dir;
  fs::path harlowDirectory = dir.path() / "harlow";
  buildTree(harlowDirectory);
  fs::create_directories(dir.path() / "elsewhere");
  // The relative name is resolved from the directory the program was started in: ../harlow seen
  // from elsewhere. The check comes before the real run, while the mail is still waiting.
  ProcessResult checked =
      runBuiltProgram("harlow", dir.path() / "elsewhere", HARLOW_BUILD_DIR, {"--directory=../harlow", "--check"});
  EXPECT_EQ(checked.exitCode, 0) << checked.output;

  ProcessResult ran = runBuiltProgram("harlow", dir.path() / "elsewhere", HARLOW_BUILD_DIR, {"-C", harlowDirectory.string()});
  EXPECT_EQ(ran.exitCode, 0) << ran.output << ran.errors;
  // The starting directory stays empty: the log, 1.crc and the exported messages all land in the
  // directory named.
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
  EXPECT_TRUE(fs::exists(harlowDirectory / "1.crc"));
  // Each conference began with one local message and gained the imported one as number 2. A
  // pointer left at 1 would have the next run examine the imported message for export.
  EXPECT_EQ(readHarlowHgh(harlowDirectory), (std::vector<int32_t>{2, 2})) << "exported 1, posted 2";
  EXPECT_NE(readWholeFile(harlowDirectory / "ECHO1" / "3.msg").find("Local"), std::string::npos);
  EXPECT_NE(readWholeFile(harlowDirectory / "harlow.log").find("in " + harlowDirectory.string()), std::string::npos);

  ProcessResult missing = runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR, {"-C", "nowhere"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.errors, "harlow: cannot work in nowhere (No such file or directory)\n");
  // No value, the option given twice and an empty value are errors of usage with exit code 2,
  // unlike the missing directory above, which gives 1.
  for (std::vector<std::string> wrong : {std::vector<std::string>{"-C"}, {"-C", "a", "-C", "b"}, {"--directory="}})
    EXPECT_EQ(runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR, wrong).exitCode, 2) << wrong[0];
  ProcessResult help = runBuiltProgram("harlow", dir.path(), "", {"--help"});
  for (const char* named : {"-C DIR", "--directory=DIR", "--check", "3 when"})
    EXPECT_NE(help.output.find(named), std::string::npos) << named;
}

}  // namespace
