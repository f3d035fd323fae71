/*
 * Draws the progress screen and checks the cells left on it, at rows and columns counted from 1. A
 * test sets up a FakeScreen, calls draw to open the windows, sends conference calls or opens
 * something over the screen, and ends with close. The screen is one global Display shared by the
 * tests, so FakeScreen has to come first.
 */
#include "display/progress_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/fake_terminal.h"

namespace {

using display_testing::FakeScreen;
using display_testing::rowText;
using display_testing::wholeScreen;

TEST(ProgressScreen, TitleBarFrameHeadingAndSeparator) {
  FakeScreen screen;
  ProgressScreen progress;
  progress.draw();
  // The title has 50 characters, so centring on column 40 starts it at 40 - 25 = 15 and ends it at
  // 64; the blanks at 14 and 65 pin both edges.
  EXPECT_EQ(rowText(1, 14, 36), " Harlow v11.0 - A Fido\x1d");
  EXPECT_EQ(rowText(1, 37, 65), "Velmor (R) Message Converter ");
  EXPECT_EQ(readCell(1, 1).attribute, 112);
  EXPECT_EQ(readCell(2, 80).attribute, 112);
  EXPECT_EQ(readCell(3, 1).character, 176);
  EXPECT_EQ(readCell(3, 1).attribute, 31);
  EXPECT_NE(readCell(2, 40).character, ' ');  // the notice line

  EXPECT_EQ(readCell(4, 6).character, 218);
  EXPECT_EQ(readCell(23, 75).character, 217);
  EXPECT_EQ(rowText(5, 7, 18), " Conference ");
  // "Exported" and "Imported" end in window columns 50 and 60.
  EXPECT_EQ(rowText(5, 49, 56), "Exported");
  EXPECT_EQ(rowText(5, 59, 66), "Imported");
  EXPECT_EQ(readCell(6, 6).character, 195);
  EXPECT_EQ(rowText(6, 7, 74), std::string(68, '\xC4'));
  EXPECT_EQ(readCell(6, 75).character, 180);
  EXPECT_EQ(readCell(6, 75).attribute, 31);
  // The frame's shadow over the shaded background.
  EXPECT_EQ(readCell(24, 8).character, 176);
  EXPECT_EQ(readCell(24, 8).attribute, 7);
  EXPECT_EQ(readCell(5, 77).attribute, 7);
  // Output starts in the list window's first cell.
  EXPECT_EQ(cursorRow(), 7);
  EXPECT_EQ(cursorColumn(), 7);
  progress.close();
}

TEST(ProgressScreen, TwentyConferencesLeaveTheLastFifteenAndAnEmptyLine) {
  FakeScreen screen;
  ProgressScreen progress;
  progress.draw();
  ConferenceCounts counts;
  for (int i = 1; i <= 20; ++i) {
    progress.conferenceStarted(static_cast<int16_t>(i), "Conference " + std::to_string(i), "ECHO");
    progress.exportStarted();
    for (int n = 1; n <= i * 3; ++n) progress.exported(n);
    progress.importStarted();
    for (int n = 1; n <= i; ++n) progress.imported(n);
    progress.conferenceFinished(counts);
  }
  for (int line = 1; line <= 15; ++line) {
    char expected[80];
    std::snprintf(expected, sizeof expected, " %-40s%9d%10d", ("Conference " + std::to_string(line + 5)).c_str(),
                  (line + 5) * 3, line + 5);
    EXPECT_EQ(rowText(6 + line, 7, 66), expected) << line;
  }
  EXPECT_EQ(rowText(22, 7, 74), std::string(68, ' '));
  progress.close();
}

TEST(ProgressScreen, ClosingLeavesTheShadedBackgroundAsItWas) {
  FakeScreen screen;
  ProgressScreen progress;
  progress.draw();
  std::vector<uint8_t> shown = wholeScreen();
  TextWindow* notice = openResetNotice();
  EXPECT_EQ(readCell(11, 12).character, 218);
  EXPECT_EQ(readCell(12, 13).attribute, 112);
  EXPECT_EQ(rowText(12, 17, 62), "Conference setup doesn't agree with HARLOW.HGH");
  EXPECT_EQ(rowText(13, 23, 56), "Calling Reset to update HARLOW.HGH");
  EXPECT_EQ(readCell(15, 71).attribute, 7);
  closeResetNotice(notice);
  // The notice lies over the open list window, so closing it must bring back the covered cells,
  // shadow included.
  EXPECT_EQ(wholeScreen(), shown);

  progress.conferenceStarted(3, "Netmail", "NETMAIL");
  progress.exportStarted();
  progress.exported(1);
  progress.importStarted();
  progress.imported(1);
  progress.imported(2);
  progress.conferenceFinished(ConferenceCounts{});
  progress.close();
  for (int r = 3; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(readCell(r, c).character, 176) << r << "," << c;
      ASSERT_EQ(readCell(r, c).attribute, 31) << r << "," << c;
    }
  }
  EXPECT_EQ(readCell(1, 1).attribute, 112);
}

TEST(ProgressScreen, AChildProgramGetsTheTerminalAndTheScreenIsRedrawnAfter) {
  FakeScreen screen;
  ProgressScreen progress;
  progress.draw();
  beforeChildProgram();
  EXPECT_EQ(screen.terminal.suspends, 1);
  // Read after suspending, because beforeChildProgram may itself draw a waiting change. Resuming
  // draws whether or not a frame has passed, so the count must rise.
  int shows = screen.terminal.shows;
  afterChildProgram();
  EXPECT_EQ(screen.terminal.resumes, 1);
  EXPECT_GT(screen.terminal.shows, shows);
  progress.close();
}

}  // namespace
