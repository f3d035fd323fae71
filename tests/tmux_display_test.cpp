// The display on a real terminal: harlow in a tmux pane of 80 x 25.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"
#include "tmux_session.h"

namespace {

using testing_support::TmuxSession;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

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

// Below 80 x 25 the box and its Ok button would be cut off where nobody
// can read them: the run goes on as without a terminal, the message on
// standard output (with a line end, on a terminal) and no wait.
TEST_F(TmuxDisplay, ASmallTerminalIsTreatedAsNoTerminal) {
  for (auto [columns, rows] : {std::pair{60, 12}, std::pair{79, 25}, std::pair{80, 24}}) {
    TmuxSession session("printf 'before harlow\\n'; " + harlowCommand() + "; echo \"exit $?\"", dir.path(), columns, rows);
    ASSERT_TRUE(session.waitForText("exit 1")) << session.screen();
    std::vector<std::string> lines = session.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "before harlow");
    EXPECT_EQ(lines[1], "Unable to find HARLOW.CFG") << columns << " x " << rows;
    EXPECT_EQ(lines[2], "exit 1");
    EXPECT_EQ(session.screen().find("\u2591"), std::string::npos) << "nothing drawn";
  }
}

TEST_F(TmuxDisplay, AnUnknownTerminalTypeMeansNoScreen) {
  TmuxSession session("TERM=no-such-terminal " + harlowCommand(), dir.path());
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
  EXPECT_EQ(session.lines().at(0), "Unable to find HARLOW.CFG");
}

TEST_F(TmuxDisplay, AConsoleMessageDuringTheRunIsShownOnceTheUserScreenIsBack) {
  velmor_fixture::VelmorTree tree(dir.path() / "BBS");
  tree.writeSystem("Joe Sysop");
  velmor_fixture::writeHarlowHgh(dir.path(), {});
  velmor_fixture::writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 1, "ECHO"}},
                                               .extraLines = {"CNF=2,ECHO"}});
  TmuxSession session("printf 'before harlow\\n'; " + harlowCommand(), dir.path());
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
  std::vector<std::string> rows = session.lines();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "before harlow");
  // The notice of standard error, said while the screen was up, comes first.
  EXPECT_EQ(rows[1], "harlow: HARLOW.CFG line 5: unknown key CNF, line ignored");
  EXPECT_EQ(rows[2], "1 is an invalid local conference!");
}

// reset.exe on its first call (HARLOW.HGH disagrees) writes over the screen
// and waits for "go"; on its second (the end of the run) it waits for "go2".
constexpr char scriptedReset[] = R"(#!/bin/sh
if [ ! -e first-done ]; then
  stty -a > modes.txt
  printf '\000\000\000\000' > HARLOW.HGH
  printf 'SCRIBBLED BY RESET'
  : > first-done
  while [ ! -e go ]; do sleep 0.01; done
  exit 0
fi
: > second-started
while [ ! -e go2 ]; do sleep 0.01; done
exit 7
)";

TEST_F(TmuxDisplay, ResetRunsOnTheScreenAsDrawnAndTheScreenIsRedrawnAfter) {
  velmor_fixture::VelmorTree tree(dir.path() / "BBS");
  tree.writeSystem("Joe Sysop");
  int conference = tree.addConference("Fido Echo", velmor_fixture::networkConference);
  fs::create_directories(dir.path() / "ECHO");
  velmor_fixture::writeHarlowHgh(dir.path(), {});
  velmor_fixture::writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}}});
  testing_support::writeWholeFile(dir.path() / "reset.exe", scriptedReset);
  fs::permissions(dir.path() / "reset.exe", fs::perms::owner_all);
  auto exists = [&](const char* name) { return [&, name] { return fs::exists(dir.path() / name); }; };

  TmuxSession session("printf 'before harlow\\n'; " + harlowCommand(), dir.path());
  ASSERT_TRUE(session.waitUntil(exists("first-done")));
  ASSERT_TRUE(session.waitForText("SCRIBBLED BY RESET")) << session.screen();
  std::string during = session.screen();
  EXPECT_NE(during.find("Conference setup doesn't agree with HARLOW.HGH"), std::string::npos) << during;
  EXPECT_NE(during.find("Calling Reset to update HARLOW.HGH"), std::string::npos) << during;
  EXPECT_NE(during.find("Harlow v11.0"), std::string::npos) << during;
  // The child had the terminal in its ordinary modes.
  std::string modes = testing_support::readWholeFile(dir.path() / "modes.txt");
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;

  testing_support::writeWholeFile(dir.path() / "go", "");
  ASSERT_TRUE(session.waitUntil(exists("second-started")));
  // The final reset.exe runs after the windows are closed: the shaded
  // background with the title bar, redrawn without the scribble.
  ASSERT_TRUE(session.waitUntil([&] { return session.screen().find("SCRIBBLED") == std::string::npos; }))
      << session.screen();
  std::string last = session.screen();
  EXPECT_EQ(last.find("Calling Reset"), std::string::npos) << last;
  EXPECT_EQ(last.find("Conference "), std::string::npos) << last;
  EXPECT_NE(last.find("Harlow v11.0"), std::string::npos) << last;
  std::string shadedRow;
  for (int i = 0; i < 80; ++i) shadedRow += "\u2591";
  EXPECT_NE(last.find(shadedRow + "\n" + shadedRow), std::string::npos) << last;

  testing_support::writeWholeFile(dir.path() / "go2", "");
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 7);
  EXPECT_EQ(session.lines().at(0), "before harlow");
}

}  // namespace
