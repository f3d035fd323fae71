// Whole runs of the built harlow where one link or one shared file is not
// fit to work on: a link's fault costs that link and exit code 3, the others
// run as in a clean run; a conference file that shrank or was cut ends the
// run before anything moves, and the next whole run loses nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::storedMessageBytes;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

testing_support::ProcessResult run(const fs::path& directory, const std::string& program = "harlow") {
  return runBuiltProgram(program, directory, HARLOW_BUILD_DIR);
}

// Every file under root but the log, which tells the time.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  return testing_support::filesUnder(root, [](const fs::path& name) { return name.filename() == "harlow.log"; });
}

std::map<std::string, std::string> withPrefix(const std::map<std::string, std::string>& files, const std::string& prefix) {
  std::map<std::string, std::string> chosen;
  for (const auto& [name, bytes] : files)
    if (name.rfind(prefix, 0) == 0) chosen[name] = bytes;
  return chosen;
}

// Three network conferences, each with one local message waiting to go out
// and one stored message waiting to come in, linked to ECHO1 to ECHO3.
void buildThreeLinks(const fs::path& root) {
  VelmorTree tree(root / "BBS");
  tree.writeSystem("Joe Sysop");
  HarlowConfig config{.velmor = tree.mainDirectory()};
  config.extraLines = {"LOGFILE=harlow.log"};
  for (int c = 1; c <= 3; ++c) {
    tree.addConference("Echo " + std::to_string(c), networkConference);
    tree.appendMessage(c, {.from = "Local Author", .subject = "Local " + std::to_string(c), .status = networkMessage});
    std::string echo = "ECHO" + std::to_string(c);
    writeWholeFile(root / echo / "2.msg", storedMessageBytes({.subject = "Far " + std::to_string(c)}, "Far text\r\n"));
    config.links.push_back({"CONF", c, echo});
  }
  writeHarlowCfg(root, config);
  writeHarlowHgh(root, {0, 0, 0});
}

struct LinkFaultCase {
  const char* name;
  void (*spoil)(const fs::path& root);
  std::string reason;  // the end of the line after the path
  std::string shownPath;
};

TEST(LinkFaults, TheMiddleOfThreeLinksIsPassedOverAndTheOthersRunAsInACleanRun) {
  LinkFaultCase cases[] = {
      {"echo directory missing", [](const fs::path& root) { fs::remove_all(root / "ECHO2"); },
       "missing (No such file or directory)", "echo2"},
      {"partial header record",
       [](const fs::path& root) {
         std::string headers = readWholeFile(root / "BBS" / "MWORK" / "M0002.HDR");
         writeWholeFile(root / "BBS" / "MWORK" / "M0002.HDR", headers + headers + headers + headers + std::string(904, 'x'));
       },
       "is 5000 bytes, not a whole number of 1024-byte records", "BBS/MWORK/M0002.HDR"},
  };
  TempDir clean;
  buildThreeLinks(clean.path());
  ASSERT_EQ(run(clean.path()).exitCode, 0);
  std::map<std::string, std::string> cleanFiles = filesUnder(clean.path());

  for (const LinkFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    buildThreeLinks(dir.path());
    c.spoil(dir.path());
    std::map<std::string, std::string> before = filesUnder(dir.path());

    testing_support::ProcessResult result = run(dir.path());
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "");
    std::string line = "conference 2 (echo directory ECHO2) passed over: " +
                       std::string(c.shownPath.find("HDR") != std::string::npos ? "header file " : "echo directory ") +
                       (dir.path() / c.shownPath).string() + " " + c.reason + "; nothing of it moved this run";
    EXPECT_EQ(result.errors, "harlow: " + line + "\n");
    std::string log = readWholeFile(dir.path() / "harlow.log");
    EXPECT_NE(log.find("warning: " + line), std::string::npos) << log;
    EXPECT_NE(log.find("end: exit code 3"), std::string::npos) << log;

    // Links 1 and 3 as in the clean run, byte for byte; nothing of link 2 moved.
    std::map<std::string, std::string> after = filesUnder(dir.path());
    for (const char* prefix : {"ECHO1", "ECHO3", "BBS/MWORK/M0001", "BBS/MWORK/M0003", "1.crc", "3.crc"})
      EXPECT_EQ(withPrefix(after, prefix), withPrefix(cleanFiles, prefix)) << prefix;
    for (const char* prefix : {"ECHO2", "BBS/MWORK/M0002", "2.crc"})
      EXPECT_EQ(withPrefix(after, prefix), withPrefix(before, prefix)) << prefix;
    std::vector<int32_t> cleanPointers = readHarlowHgh(clean.path());
    EXPECT_EQ(readHarlowHgh(dir.path()), (std::vector<int32_t>{cleanPointers[0], 0, cleanPointers[2]}));

    // A failing reset.exe still says more than the passed-over link.
    writeWholeFile(dir.path() / "reset.exe", "#!/bin/sh\nexit 7\n");
    fs::permissions(dir.path() / "reset.exe", fs::perms::owner_all);
    EXPECT_EQ(run(dir.path()).exitCode, 7);
  }
}

// Four conferences, each with a local message waiting; MCONF.DAT emptied
// (a configuration editor rewriting it) or cut to 3,500 bytes for one run.
TEST(SharedFileFaults, AConferenceFileThatShrankOrWasCutEndsTheRunAndTheNextWholeRunLosesNothing) {
  struct Cut {
    const char* name;
    size_t length;
    std::string message;  // the start of what the run writes
  };
  Cut cuts[] = {
      {"emptied", 0, "MWORK\\MCONF.DAT holds 0 conferences, fewer than the 4 entries of HARLOW.HGH: nothing was changed."},
      {"cut to 3,500 bytes", 3500, "Possibly Corrupted Data File: "},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    TempDir dir;
    VelmorTree tree(dir.path() / "BBS");
    tree.writeSystem("Joe Sysop");
    HarlowConfig config{.velmor = tree.mainDirectory()};
    for (int c = 1; c <= 4; ++c) {
      tree.addConference("Echo " + std::to_string(c), networkConference);
      fs::create_directories(dir.path() / ("ECHO" + std::to_string(c)));
      config.links.push_back({"CONF", c, "ECHO" + std::to_string(c)});
    }
    writeHarlowCfg(dir.path(), config);
    writeHarlowHgh(dir.path(), {0, 0, 0, 0});
    for (int c = 1; c <= 4; ++c)
      tree.appendMessage(c, {.from = "Local Author", .subject = "Waiting " + std::to_string(c), .status = networkMessage});

    fs::path conferences = tree.path("MWORK\\MCONF.DAT");
    std::string whole = readWholeFile(conferences);
    writeWholeFile(conferences, whole.substr(0, cut.length));
    std::map<std::string, std::string> before = filesUnder(dir.path());
    testing_support::ProcessResult refused = run(dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output.rfind(cut.message, 0), 0u) << refused.output;
    if (cut.length == 0) {
      EXPECT_NE(refused.output.find("run reset.exe once by hand"), std::string::npos) << refused.output;
    } else {
      EXPECT_NE(refused.output.find("MCONF.DAT (3500 bytes, not a whole number of 1024-byte records"), std::string::npos)
          << refused.output;
      // reset.exe run by hand refuses the cut file as well.
      EXPECT_EQ(run(dir.path(), "reset.exe").exitCode, 1);
    }
    EXPECT_EQ(filesUnder(dir.path()), before) << "nothing moved";

    writeWholeFile(conferences, whole);
    ASSERT_EQ(run(dir.path()).exitCode, 0);
    for (int c = 1; c <= 4; ++c) {
      std::string exported = readWholeFile(dir.path() / ("ECHO" + std::to_string(c)) / "2.msg");
      EXPECT_NE(exported.find("Waiting " + std::to_string(c)), std::string::npos) << "conference " << c;
    }
    EXPECT_EQ(readHarlowHgh(dir.path()), (std::vector<int32_t>{1, 1, 1, 1}));
  }
}

}  // namespace
