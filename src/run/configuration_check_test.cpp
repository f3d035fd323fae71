/*
 * Runs checkHarlowDirectory over a fake file tree and compares its findings, exit code and effect
 * on the files with what each table row expects. Each row starts from the same tree of two
 * conferences, a HARLOW.HGH and a HARLOW.CFG that links ECHO1 and ECHO2, and its spoil function
 * then changes that tree. The names and bytes of the fake's files are copied before and after the
 * check, so a file added, removed or rewritten shows as a difference.
 */
#include "run/configuration_check.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pass_test_case.h"

namespace {

using testing_support::PassRig;

std::string findingsOf(const CheckReport& report, Finding finding) {
  std::string text;
  for (const CheckLine& line : report.lines)
    if (line.finding == finding) text += line.text + "\n";
  return text;
}

// The check over a tree in the fake: the findings that change its exit
// code, and that it opened nothing but HARLOW.CFG (which it only reads).
TEST(ConfigurationCheck, FindingsDecideTheExitCodeAndOnlyHarlowCfgIsOpened) {
  struct Case {
    const char* name;
    void (*spoil)(PassRig& rig);
    Finding finding;
    const char* starts;  // the start of the one line of that finding
    int exitCode;
  };
  // The partial header is 1500 bytes: one 1024-byte record and 476 bytes over, so that link is
  // passed over with code 3. The last row has two faults in HARLOW.CFG and expects the tagline one
  // first.
  Case cases[] = {
      {"clean", [](PassRig&) {}, Finding::PassedOver, "", 0},
      {"partial header record",
       [](PassRig& rig) { rig.system.fake.addFile("BBS\\MWORK\\M0002.HDR", std::string(1500, 'h')); },
       Finding::PassedOver, "conference 2 (echo directory ECHO2) passed over: header file ", 3},
      {"echo directory not writable",
       [](PassRig& rig) { rig.system.fake.directories["ECHO1"] = {platform::DirectoryStatus::NotWritable, EACCES}; },
       Finding::PassedOver, "conference 1 (echo directory ECHO1) passed over: echo directory ", 3},
      {"cut conference file",
       [](PassRig& rig) { rig.system.fake.files["BBS\\MWORK\\MCONF.DAT"]->bytes.resize(1500); },
       Finding::Fatal, "Velmor file ", 1},
      {"system record missing", [](PassRig& rig) { rig.system.fake.removeFile("BBS\\SYSDAT1.DAT"); }, Finding::Fatal,
       "Velmor file ", 1},
      {"conference out of range",
       [](PassRig& rig) { rig.system.fake.addFile("HARLOW.CFG", "VELMOR=BBS\nADDRESS=1:2/3\nTAGLINE=t\nCONF=3,ECHO1\n"); },
       Finding::Fatal, "conference 3: 3 is an invalid local conference!", 1},
      {"two configuration faults",
       [](PassRig& rig) { rig.system.fake.addFile("HARLOW.CFG", "VELMOR=BBS\nADDRESS=2/3\nCONF=1,ECHO1\n"); },
       Finding::Fatal, "HARLOW.CFG: Tagline not specified!", 1},
  };
  // reset.exe is looked for on the real disk: the one built here.
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  // The environment belongs to the whole process, so the old value is kept and put back after the
  // loop.
  setenv("PATH", (std::string(HARLOW_BUILD_DIR) + ":" + oldPath).c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassRig rig;
    rig.tree.addConference("One", velmor_fixture::networkConference);
    rig.tree.addConference("Two", velmor_fixture::networkConference);
    rig.system.fake.addTree(rig.tree.root(), "BBS");
    rig.system.fake.addFile("HARLOW.HGH", std::string(8, '\0'));
    rig.system.fake.addFile("HARLOW.CFG", "VELMOR=BBS\nADDRESS=1:2/3\nTAGLINE=t\nCONF=1,ECHO1\nCONF=2,ECHO2\n");
    c.spoil(rig);
    std::map<std::string, std::string> before;
    for (const auto& [name, data] : rig.system.fake.files) before[name] = data->bytes;
    // Cleared after the set-up, so the list compared below holds just what the check itself opens.
    rig.system.fake.opened.clear();

    CheckReport report = checkHarlowDirectory();
    std::string lines = findingsOf(report, c.finding);
    // An empty start means the row expects no line of that finding. Otherwise rfind with position
    // 0 matches at the very beginning alone, so the text must open with it.
    if (c.starts[0] == '\0') EXPECT_EQ(lines, "");
    else EXPECT_EQ(lines.rfind(c.starts, 0), 0u) << lines;
    EXPECT_EQ(report.exitCode(), c.exitCode) << findingsOf(report, Finding::Fatal);
    EXPECT_EQ(rig.system.fake.opened, std::vector<std::string>{"HARLOW.CFG r+t"});
    std::map<std::string, std::string> after;
    for (const auto& [name, data] : rig.system.fake.files) after[name] = data->bytes;
    EXPECT_EQ(after, before);
  }
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
