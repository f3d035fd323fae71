// The display on a real terminal: harlow in a tmux pane of 80 x 25.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harlow_process.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

using testing_support::TmuxSession;
using namespace std::chrono_literals;

std::string harlowCommand() { return testing_support::shellQuoted(testing_support::builtProgram("harlow")); }

class TmuxDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  testing_support::TempDir dir;
};

TEST_F(TmuxDisplay, StartUpFaultWaitsInABoxAndTheUserScreenComesBack) {
  TmuxSession session("printf 'before harlow\\n'; " + harlowCommand(), dir.path());
  ASSERT_TRUE(session.waitForText("Unable to find HARLOW.CFG")) << session.screen();
  std::vector<std::string> rows = session.lines();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[0], "              Harlow v11.0 - A Fido\u2194Velmor (R) Message Converter");
  EXPECT_EQ(rows[4], "\u2591\u2591\u2591\u2591\u2591\u2502 Conference                               Exported  "
                     "Imported        \u2502\u2591\u2591\u2591\u2591\u2591");
  // The box on rows 10 to 16, columns 26 to 54; "Ok" on row 14 at column 39.
  EXPECT_EQ(rows[11], "\u2591\u2591\u2591\u2591\u2591\u2502                   \u2502 Unable to find HARLOW.CFG "
                      "\u2502                    \u2502\u2591\u2591\u2591\u2591\u2591");
  EXPECT_EQ(rows[13].find("\u2502            Ok \u2580           \u2502"), std::string("\u2591\u2591\u2591\u2591\u2591\u2502                   ").size());
  // Black on green, the hotkey in yellow.
  EXPECT_NE(session.screenWithAttributes().find("\x1b[42m \x1b[93mO"), std::string::npos);

  EXPECT_FALSE(session.cursor().visible);
  session.sendKeys("Escape");
  EXPECT_FALSE(session.waitForExit(300ms));
  EXPECT_NE(session.screen().find("Unable to find HARLOW.CFG"), std::string::npos);

  session.sendKeys("Enter");
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
  std::string after = session.screen();
  EXPECT_EQ(after.find("before harlow\n"), 0u) << after;
  EXPECT_EQ(after.find("HARLOW.CFG"), std::string::npos) << after;
  EXPECT_EQ(after.find("\u2591"), std::string::npos) << after;
  TmuxSession::Cursor cursor = session.cursor();
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_TRUE(cursor.visible);
}

TEST_F(TmuxDisplay, AClickOnOkEndsTheBoxAndNothingGoesToRedirectedOutput) {
  TmuxSession session(harlowCommand() + " > out.txt", dir.path());
  ASSERT_TRUE(session.waitForText("Unable to find HARLOW.CFG")) << session.screen();
  session.click(14, 3);  // on the button row, outside the box
  session.click(20, 40);
  EXPECT_FALSE(session.waitForExit(300ms));
  session.click(14, 42);  // the button's shadow column still counts
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
  EXPECT_EQ(testing_support::readWholeFile(dir.path() / "out.txt"), "");
}

TEST_F(TmuxDisplay, ASmallTerminalShowsThePartThatFitsUntilItGrows) {
  TmuxSession session(harlowCommand(), dir.path(), 60, 12);
  ASSERT_TRUE(session.waitForText("Unable to find HARLOW.CFG")) << session.screen();
  std::vector<std::string> rows = session.lines();
  ASSERT_EQ(rows.size(), 12u);
  const std::string boxRow = "\u2591\u2591\u2591\u2591\u2591\u2502                   \u2502 Unable to find HARLOW.CFG \u2502";
  EXPECT_EQ(rows[11].substr(0, boxRow.size()), boxRow) << session.screen();

  session.resize(80, 25);
  EXPECT_TRUE(session.waitForText("\u2502 Conference                               Exported  Imported        \u2502\u2591"))
      << session.screen();
  EXPECT_TRUE(session.waitForText("\u2514\u2500\u2500\u2500\u2500")) << session.screen();  // row 23
  session.sendText("o");
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
}

TEST_F(TmuxDisplay, AnUnknownTerminalTypeMeansNoScreen) {
  TmuxSession session("TERM=no-such-terminal " + harlowCommand(), dir.path());
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
  EXPECT_EQ(session.lines().at(0), "Unable to find HARLOW.CFG");
}

}  // namespace
