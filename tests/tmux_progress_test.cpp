// The progress screen of a real run in an 80 x 25 tmux pane. Another
// program holds a lock on the second conference's ring file, so the run
// waits there with the first conference's line finished on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "platform/system.h"
#include "test_bytes.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

using namespace velmor_fixture;
using testing_support::TmuxSession;

TEST(TmuxProgress, ConferenceLinesWithTheirCountsUnderTheHeading) {
  if (!testing_support::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TempDir dir;
  VelmorTree tree(dir.path() / "BBS");
  tree.writeSystem("Joe Sysop");
  int fido = tree.addConference("Fido Echo", networkConference);
  int local = tree.addConference("Local Echo", networkConference);
  for (int i = 0; i < 2; ++i) tree.appendMessage(fido, {.lines = {"out " + std::to_string(i)}, .status = networkMessage});
  testing_support::writeWholeFile(dir.path() / "fido" / "2.msg", testing_support::storedMessageBytes({.from = "Far Away"}, "in\r"));
  std::filesystem::create_directories(dir.path() / "local");
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", fido, "FIDO"}, {"CONF", local, "LOCAL"}}});
  writeHarlowHgh(dir.path(), {0, 0});
  testing_support::writeWholeFile(dir.path() / "2.crc", std::string(20004, '\0'));
  platform::OpenResult ring = platform::os().open((dir.path() / "2.crc").string(), "r+b", platform::ShareMode::DenyNone);
  ASSERT_TRUE(ring.file && ring.file->tryLock(0, 20004));

  TmuxSession session("PATH=" + testing_support::shellQuoted(HARLOW_BUILD_DIR) + ":$PATH " +
                          testing_support::shellQuoted(testing_support::builtProgram("harlow")),
                      dir.path());
  ASSERT_TRUE(session.waitForText(" Local Echo"));
  std::vector<std::string> rows = session.lines();
  ASSERT_GE(rows.size(), 8u);
  EXPECT_NE(rows[0].find("Harlow v11.0 - A Fido"), std::string::npos);
  EXPECT_EQ(rows[0].find("Harlow"), 14u) << "50 characters centred on column 40 start in column 15";
  // Counted from screen column 1: the heading from column 7, "Exported" ending in 56, "Imported" in 66.
  EXPECT_EQ(rows[4].find(" Conference"), rows[4].find("Conference") - 1);
  std::string fidoLine = " " + std::string("Fido Echo") + std::string(31, ' ') + "        2" + "         1";
  EXPECT_NE(rows[6].find(fidoLine), std::string::npos) << rows[6];
  size_t heading = rows[4].find("Exported");
  size_t line = rows[6].find(fidoLine);
  EXPECT_EQ(heading + 8 - line, 50u) << "counter ends under Exported";
  EXPECT_EQ(rows[4].find("Imported") + 8 - line, 60u);
  EXPECT_NE(rows[7].find(" Local Echo"), std::string::npos);

  ring.file.reset();  // the ring is saved deny-write next: let go of the file too
  ASSERT_TRUE(session.waitForExit(std::chrono::seconds(20)));
  EXPECT_EQ(session.exitCode(), 0);
  EXPECT_EQ(session.screen().find("Harlow v11.0"), std::string::npos) << "the user's screen is back";
}

}  // namespace
