// Whole runs of the built program without a terminal: the start-up faults,
// each written to standard output as it stands, exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::runBuiltProgram;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

// Runs the program over small directories that each hold one start-up fault, and compares the
// whole output with the expected message. A test often mends or changes its files between runs, so
// later runs build on what earlier ones left. Here just a to z are changed, by subtracting 32, and
// other bytes stay; the result serves for the path in the data file message, which is printed in
// upper case although the file on disk is lower case.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
  return text;
}

testing_support::ProcessResult run(const TempDir& dir) { return runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR); }

TEST(HarlowStartup, WithoutConfigurationPrintsTheMessageAndExits1) {
  TempDir dir;
  testing_support::ProcessResult result = run(dir);
  EXPECT_EQ(result.output, "Unable to find HARLOW.CFG");
  EXPECT_EQ(result.exitCode, 1);
}

TEST(HarlowStartup, ConfigurationFaultsComeInTheirOrder) {
  TempDir dir;
  // The address has no zone either, but the missing tagline is reported first.
  writeWholeFile("HARLOW.CFG", "VELMOR=/x\r\nADDRESS=234/5\r\nCONF=1,/x\r\n");
  EXPECT_EQ(run(dir).output, "Tagline not specified!");
  // With two spaces before the equals sign the address counts as not given. In the next file one
  // space is accepted, and so are lower-case keys, so the fault moves on to the missing zone.
  writeWholeFile("HARLOW.CFG", "VELMOR=/x\r\nADDRESS  = 1:2/3\r\nTAGLINE=t\r\n");
  EXPECT_EQ(run(dir).output, "Address not specified!");
  writeWholeFile("HARLOW.CFG", "velmor = /x\r\nAddress =234/5\r\ntagline=t\r\n");
  EXPECT_EQ(run(dir).output, "Net not specified in address: zone:net/node!");
}

TEST(HarlowStartup, SystemRecordMissingOrShort) {
  TempDir dir;
  fs::create_directories(dir.path() / "bbs" / "mwork");
  writeHarlowCfg(dir.path(), {.velmor = (dir.path() / "bbs").string(), .links = {{"CONF", 1, "ECHO"}}});
  std::string expected = "Possibly Corrupted Data File: " + upper((dir.path() / "bbs").string()) + "\\SYSDAT1.DAT";
  testing_support::ProcessResult missing = run(dir);
  EXPECT_EQ(missing.output, expected);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(fs::exists(dir.path() / "bbs" / "sysdat1.dat")) << "created empty, lower case";
  // Replaces the empty file the first run made. At 4095 bytes it is still too short and gives the
  // same message as a missing file.
  writeWholeFile(dir.path() / "bbs" / "sysdat1.dat", std::string(4095, '\0'));
  EXPECT_EQ(run(dir).output, expected);
}

TEST(HarlowStartup, ConferenceChecks) {
  TempDir dir;
  VelmorTree tree(dir.path() / "BBS");
  tree.writeSystem("Joe Sysop");
  writeHarlowHgh(dir.path(), {});
  // No MCONF.DAT: created empty, so no conference exists and the link is refused.
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 1, "ECHO"}}});
  testing_support::ProcessResult none = run(dir);
  EXPECT_EQ(none.output, "1 is an invalid local conference!");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(fs::exists(tree.path("MWORK\\MCONF.DAT")));

  tree.addConference("One", networkConference);
  tree.addConference("Two", networkConference);
  writeHarlowHgh(dir.path(), {0, 0});
  // With two conferences, 0 and 3 lie just outside the valid range of 1 to 2. Link 2 passes and 9
  // is invalid too, so naming `bad` shows that the first wrong link in file order is reported.
  for (int bad : {0, 3}) {
    writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 2, "ECHO"}, {"CONF", bad, "ECHO"}, {"CONF", 9, "ECHO"}}});
    EXPECT_EQ(run(dir).output, std::to_string(bad) + " is an invalid local conference!");
  }
}

}  // namespace
