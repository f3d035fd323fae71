// reset.exe as the run starts it: in the directory of HARLOW.CFG and
// HARLOW.HGH, without arguments.
#include "bbsdata/high_pointer_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fixture/velmor_tree.h"
#include "test_support.h"

using testing_support::readWholeFile;

namespace {

// An exitCode of -1 stays when the shell command itself could not be completed.
struct ResetRun {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

// The shell reports the status of the final echo, so the program's own exit code has to travel
// through code.txt. The output files have relative names and land in the current directory, which
// is also where reset.exe looks for its files.
ResetRun runReset() {
  std::string command = std::string("'") + HARLOW_BUILD_DIR + "/reset.exe' </dev/null >out.txt 2>err.txt; echo $? >code.txt";
  if (std::system(command.c_str()) != 0) return {};
  ResetRun run;
  run.exitCode = std::atoi(readWholeFile("code.txt").c_str());
  run.output = readWholeFile("out.txt");
  run.errors = readWholeFile("err.txt");
  return run;
}

// A file the program created is named in lower case.
uintmax_t highPointerFileSize(const std::filesystem::path& directory) {
  for (const char* name : {"HARLOW.HGH", "harlow.hgh"})
    if (std::filesystem::exists(directory / name)) return std::filesystem::file_size(directory / name);
  // The largest uintmax_t matches no expected size, so a missing file fails the comparison even
  // when 0 bytes are expected.
  return static_cast<uintmax_t>(-1);
}

class ResetProgramTest : public ::testing::Test {
 protected:
  void conferencesWithHighest(const std::vector<int32_t>& highest) {
    for (int32_t number : highest) tree.addConference("Conference", 0, number);
    velmor_fixture::writeHarlowCfg(scratch.path(), {.velmor = tree.mainDirectory()});
  }
  // Must stay ahead of tree, whose initializer uses this path.
  testing_support::TempDir scratch;
  velmor_fixture::VelmorTree tree{scratch.path() / "BBS"};
};

TEST_F(ResetProgramTest, BringsTheEntriesInLineWithTheConferences) {
  // In the odd tail case 10 bytes hold two whole entries, which are kept, and the third
  // conference's 8 replaces the two 0xEE bytes. The last two cases expect no output because the
  // file's length does not change, even though the final one creates an empty file.
  struct Case {
    const char* what;
    std::vector<int32_t> highest;   // per conference
    std::string hghBytes;           // "missing" for no file
    std::vector<int32_t> entries;   // afterwards
    std::string output;
  } cases[] = {
      {"missing file", {5, 0, 17}, "missing", {5, 0, 17}, "HARLOW.HGH: 0 entries -> 3 entries\n"},
      {"new conferences", {1, 2, 3, 4}, std::string("\x64\0\0\0\xC8\0\0\0", 8), {100, 200, 3, 4},
       "HARLOW.HGH: 2 entries -> 4 entries\n"},
      {"surplus entries", {9, 9}, std::string("\1\0\0\0\2\0\0\0\3\0\0\0\4\0\0\0\5\0\0\0", 20), {1, 2},
       "HARLOW.HGH: 5 entries -> 2 entries\n"},
      {"odd tail, one more conference", {6, 7, 8}, std::string("\1\0\0\0\2\0\0\0\xEE\xEE", 10), {1, 2, 8},
       "HARLOW.HGH: 2 entries -> 3 entries\n"},
      {"nothing to do", {6, 7}, std::string("\xFF\xFF\xFF\x7F\0\0\0\x80", 8), {2147483647, -2147483647 - 1}, ""},
      {"no conferences", {}, "missing", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own directory, so no HARLOW.HGH or configuration carries over from the
    // case before.
    testing_support::TempDir caseDirectory;
    velmor_fixture::VelmorTree caseTree(caseDirectory.path() / "BBS");
    for (int32_t number : c.highest) caseTree.addConference("Conference", 0, number);
    velmor_fixture::writeHarlowCfg(caseDirectory.path(), {.velmor = caseTree.mainDirectory()});
    if (c.hghBytes != "missing") testing_support::writeWholeFile(caseDirectory.path() / "HARLOW.HGH", c.hghBytes);

    ResetRun run = runReset();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(velmor_fixture::readHarlowHgh(caseDirectory.path()), c.entries);
    // The size is checked besides the entries to catch leftover bytes: the odd tail case must end
    // at 4 * 3 = 12.
    EXPECT_EQ(highPointerFileSize(caseDirectory.path()), 4 * c.entries.size());
  }
}

TEST_F(ResetProgramTest, FailuresSayWhatWentWrongAndExitNonZero) {
  // No HARLOW.CFG exists yet; the fixture writes it only in conferencesWithHighest.
  ResetRun noConfiguration = runReset();
  EXPECT_NE(noConfiguration.exitCode, 0);
  EXPECT_NE(noConfiguration.errors.find("HARLOW.CFG"), std::string::npos) << noConfiguration.errors;

  // With MWORK gone the configuration still loads, but the conference file can be neither opened
  // nor created.
  std::filesystem::remove_all(tree.path("MWORK"));
  conferencesWithHighest({});
  ResetRun noDirectory = runReset();
  EXPECT_NE(noDirectory.exitCode, 0);
  EXPECT_NE(noDirectory.errors.find("Unable to open: "), std::string::npos) << noDirectory.errors;
  EXPECT_NE(noDirectory.errors.find("\\MWORK\\MCONF.DAT"), std::string::npos) << noDirectory.errors;
  EXPECT_EQ(noDirectory.output, "");
}

}  // namespace
