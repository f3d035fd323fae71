// Where the run takes reset.exe from when it is started by its full path
// under cron's bare PATH: the Harlow directory, the installation's
// lib/harlow, beside harlow, in that order. The prefixes are laid out by
// hand (bin/harlow, lib/harlow/reset.exe), as an install puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::builtProgram;
using testing_support::ProcessResult;
using testing_support::runBuiltProgram;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

void copyProgram(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A reset.exe that only ends with `code`, so the run's exit code tells which
// one was taken.
void writeFakeReset(const fs::path& at, int code) {
  fs::create_directories(at.parent_path());
  writeWholeFile(at, "#!/bin/sh\nexit " + std::to_string(code) + "\n");
  fs::permissions(at, fs::perms::owner_all);
}

class ResetPlace : public testing::Test {
 protected:
  ResetPlace() : tree(dir.path() / "BBS") {
    tree.writeSystem("Joe Sysop");
    int conference = tree.addConference("Fido Echo", networkConference);
    fs::create_directories(harlowDir() / "ECHO");
    writeHarlowCfg(harlowDir(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}}});
    writeHarlowHgh(harlowDir(), {0});
    copyProgram(builtProgram("harlow"), installed());
  }
  fs::path harlowDir() const { return dir.path() / "srv"; }
  fs::path prefix() const { return dir.path() / "prefix"; }
  fs::path installed() const { return prefix() / "bin" / "harlow"; }
  // As cron starts it: the full path, PATH=/usr/bin:/bin, nothing else.
  ProcessResult runAsCronWould() {
    return runBuiltProgram("/usr/bin/env", harlowDir(), "", {"-i", "PATH=/usr/bin:/bin", installed().string()});
  }

  TempDir dir;
  VelmorTree tree;
};

TEST_F(ResetPlace, TheInstallationsOwnFolderServesUnderABarePath) {
  if (fs::exists(fs::path(HARLOW_INSTALL_PREFIX) / "lib/harlow/reset.exe"))
    GTEST_SKIP() << "an installed reset.exe under " << HARLOW_INSTALL_PREFIX << " would be found";
  copyProgram(builtProgram("reset.exe"), prefix() / "lib/harlow/reset.exe");
  fs::remove(harlowDir() / "HARLOW.HGH");  // reset.exe is needed at start-up too
  ProcessResult result = runAsCronWould();
  EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
  EXPECT_EQ(result.output, "HARLOW.HGH: 0 entries -> 1 entry\n") << "reset.exe's own report";
  EXPECT_EQ(readHarlowHgh(harlowDir()).size(), 1u);
}

TEST_F(ResetPlace, ThePlacesAreTakenInOrder) {
  if (fs::exists(fs::path(HARLOW_INSTALL_PREFIX) / "lib/harlow/reset.exe"))
    GTEST_SKIP() << "an installed reset.exe under " << HARLOW_INSTALL_PREFIX << " would be found";
  fs::path inHarlowDir = harlowDir() / "reset.exe";
  fs::path inLib = prefix() / "lib/harlow/reset.exe";
  fs::path beside = prefix() / "bin/reset.exe";
  struct Case {
    bool harlowDir, lib, beside;
    int exitCode;
  } cases[] = {
      {true, true, true, 7},
      {false, true, true, 8},
      {false, false, true, 9},
      {false, false, false, 255},
  };
  for (const Case& c : cases) {
    for (const fs::path& place : {inHarlowDir, inLib, beside}) fs::remove(place);
    if (c.harlowDir) writeFakeReset(inHarlowDir, 7);
    if (c.lib) writeFakeReset(inLib, 8);
    if (c.beside) writeFakeReset(beside, 9);
    ProcessResult result = runAsCronWould();
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    if (c.exitCode != 255) continue;
    // Every place, in the order tried.
    std::string places = fs::canonical(harlowDir()).string() + ", then " + fs::canonical(prefix()).string() +
                         "/lib/harlow, then " + std::string(HARLOW_INSTALL_PREFIX) + "/lib/harlow, then " +
                         fs::canonical(prefix()).string() + "/bin, then PATH (/usr/bin:/bin)";
    EXPECT_EQ(result.errors, "harlow: reset.exe could not be started at the end (looked for in " + places +
                                 "); exit code 255\n");
  }
}

// --help names the places as they are from where it is asked.
TEST_F(ResetPlace, HelpNamesThePlaces) {
  ProcessResult help = runBuiltProgram("/usr/bin/env", harlowDir(), "",
                                       {"-i", "PATH=/usr/bin:/bin", installed().string(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("From here, reset.exe is looked for in " + fs::canonical(harlowDir()).string() +
                             ", then " + fs::canonical(prefix()).string() + "/lib/harlow, then "),
            std::string::npos)
      << help.output;
}

}  // namespace
