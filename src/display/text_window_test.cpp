/*
 * Each test draws through a fake terminal and then reads back screen cells, attributes and the
 * cursor, so window behaviour is checked by what ends up on the screen. The window tests open a
 * rectangle, write into it and close it, comparing screen positions (1-based, whole screen) with
 * the window's own line and column (1-based, inside the frame). The keeper tests run the start-up
 * and restore pair and follow where a fatal message goes in between. FakeScreen has to be
 * constructed before any drawing call in a test.
 */
#include "display/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console_output.h"
#include "display/fake_terminal.h"
#include "display/screen_primitives.h"

namespace {

using display_testing::FakeScreen;
using display_testing::paintPattern;
using display_testing::rowText;
using display_testing::wholeScreen;

struct Position {
  int line;
  int column;
  bool operator==(const Position&) const = default;
};
Position at(const TextWindow* window) { return {window->line, window->column}; }

TEST(TextWindow, ListWindowScrollsOnTheLineFeedAfterLine16) {
  FakeScreen screen;
  fillCells(1, 1, 25, 80, 176, 31);
  TextWindow* list = openWindow(7, 7, 22, 74, 31, 2);
  EXPECT_EQ(windowWidth(list), 68);
  EXPECT_EQ(cursorRow(), 7);
  EXPECT_EQ(cursorColumn(), 7);
  for (int i = 1; i <= 16; ++i) windowPrintf(list, i < 16 ? "line %d\n" : "line %d", i);
  EXPECT_EQ(rowText(22, 7, 13), "line 16");
  windowPutChar(list, 10);
  EXPECT_EQ(rowText(7, 7, 12), "line 2");
  EXPECT_EQ(rowText(21, 7, 13), "line 16");
  EXPECT_EQ(rowText(22, 7, 74), std::string(68, ' '));
  EXPECT_EQ(readCell(22, 7).attribute, 31);
  EXPECT_EQ(readCell(22, 6).character, 176);  // outside the window
  EXPECT_EQ(at(list), (Position{16, 8}));     // the column stays
  closeWindow(list);
}

TEST(TextWindow, FrameWindowSavesItsShadowMarginAndNothingMore) {
  FakeScreen screen;
  paintPattern();
  std::vector<uint8_t> before = wholeScreen();
  // Flags 129 are 128 (shadow) plus frame style 1, so the width is 75 - 6 + 1 - 2 = 68.
  TextWindow* frame = openWindow(4, 6, 23, 75, 31, 129);
  EXPECT_EQ(windowWidth(frame), 68);
  EXPECT_EQ(cursorRow(), 5);
  EXPECT_EQ(cursorColumn(), 7);
  // Cells inside the saved area (rows 4 to 24, columns 6 to 77) come back;
  // cells outside it keep what was written while the window was open.
  putCell(24, 77, '1', 1);
  putCell(4, 78, '2', 2);
  putCell(25, 6, '3', 3);
  closeWindow(frame);
  std::vector<uint8_t> expected = before;
  // Two bytes a cell, character then attribute, row by row: (4, 78) lands at ((3 * 80) + 77) * 2 =
  // 634.
  auto set = [&](int r, int c, uint8_t ch, uint8_t attr) {
    expected[((r - 1) * 80 + (c - 1)) * 2] = ch;
    expected[((r - 1) * 80 + (c - 1)) * 2 + 1] = attr;
  };
  set(4, 78, '2', 2);
  set(25, 6, '3', 3);
  EXPECT_EQ(wholeScreen(), expected);
}

TEST(TextWindow, ClosingPutsTheCursorBackAsItWas) {
  FakeScreen screen;
  moveCursor(3, 9);
  TextWindow* window = openWindow(5, 5, 10, 20, 31, 129);
  EXPECT_EQ(isCursorOn(), 0);
  closeWindow(window);
  EXPECT_EQ(isCursorOn(), 1);
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorColumn(), 9);
  closeWindow(nullptr);  // ignored
}

TEST(TextWindow, SeventyCharactersWrapAfterColumn68FramedOrNot) {
  for (uint16_t flags : {uint16_t{2}, uint16_t{129}}) {
    SCOPED_TRACE(flags);
    FakeScreen screen;
    // Both rectangles have an interior 68 wide that starts in screen column 7, so the same column
    // checks serve for either; only the top row differs.
    TextWindow* window = flags == 2 ? openWindow(7, 7, 22, 74, 31, flags) : openWindow(4, 6, 23, 75, 31, flags);
    for (int i = 0; i < 70; ++i) windowPutChar(window, 'a' + i % 26);
    int top = windowInteriorTop(window);
    EXPECT_EQ(rowText(top, 72, 74), "nop");  // characters 66 to 68
    EXPECT_EQ(rowText(top + 1, 7, 9), "qr ");
    EXPECT_EQ(at(window), (Position{2, 3}));
    closeWindow(window);
  }
}

TEST(TextWindow, LineEndsCarriageReturnsAndBackspaces) {
  FakeScreen screen;
  TextWindow* window = openWindow(7, 7, 22, 74, 31, 2);
  windowPrintf(window, "first\nsecond");
  EXPECT_EQ(at(window), (Position{2, 7}));
  // The carriage return goes to column 1 of the same line without clearing it, which is why "ond"
  // survives.
  windowPrintf(window, "\rSEC");
  EXPECT_EQ(rowText(8, 7, 12), "SECond");

  setWindowCursor(window, 1, 1);
  windowPutChar(window, 8);
  EXPECT_EQ(at(window), (Position{1, 1}));
  setWindowCursor(window, 3, 1);
  windowPutChar(window, 8);
  EXPECT_EQ(at(window), (Position{2, 68}));
  setWindowCursor(window, 2, 3);
  windowPutChar(window, 8);
  EXPECT_EQ(at(window), (Position{2, 2}));
  EXPECT_EQ(rowText(8, 7, 12), "SECond");  // nothing erased
  closeWindow(window);
}

TEST(TextWindow, PrintAtStopsInTheLastColumnAndKeepsAttributes) {
  FakeScreen screen;
  TextWindow* window = openWindow(10, 10, 12, 19, 0x4F, 129);  // 8 columns inside
  // Column 5 is screen column 10 + 1 + 5 - 1 = 15, leaving room for four characters up to column
  // 18; "efgh" is dropped and the frame in column 19 stays whole.
  windowPrintAt(window, 1, 5, "abcdefgh");
  EXPECT_EQ(rowText(11, 15, 19), std::string("abcd") + static_cast<char>(179));
  EXPECT_EQ(at(window), (Position{1, 8}));
  EXPECT_EQ(readCell(11, 15).attribute, 0x4F);
  closeWindow(window);
}

TEST(TextWindow, PrintfReportsWhatItSent) {
  FakeScreen screen;
  TextWindow* window = openWindow(7, 7, 22, 74, 31, 2);
  EXPECT_EQ(windowPrintf(window, " %-40s", "Local chat"), 41);
  // The 1,024-byte buffer keeps one byte for the NUL, so the formatted length of 2,000 is cut to
  // 1,023.
  EXPECT_EQ(windowPrintf(window, "%s", std::string(2000, 'x').c_str()), 1023);
  closeWindow(window);
}

TEST(ScreenKeeper, KeepsTheUserScreenUntilTheRestore) {
  FakeScreen screen;
  screen.terminal.sameAsStandardOutput = true;
  paintPattern();
  moveCursor(20, 1);
  std::vector<uint8_t> before = wholeScreen();
  initWindows();
  EXPECT_EQ(readCell(1, 1).character, ' ');
  EXPECT_EQ(readCell(25, 80).attribute, 7);
  EXPECT_EQ(isCursorOn(), 0);
  // A console message while the display covers standard output waits for
  // the user's screen to come back.
  testing::internal::CaptureStdout();
  writeFatalText("No conferences specified!");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The capture starts before the restore because the restore itself prints the held text.
  testing::internal::CaptureStdout();
  restoreUserScreen();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No conferences specified!");
  EXPECT_TRUE(screen.terminal.closed);
  EXPECT_EQ(wholeScreen(), before);
  EXPECT_EQ(isCursorOn(), 1);
  EXPECT_EQ(cursorRow(), 20);
  restoreUserScreen();  // a closed keeper stays closed
}

TEST(ScreenKeeper, StandardOutputElsewhereGetsMessagesAtOnce) {
  FakeScreen screen;
  initWindows();
  testing::internal::CaptureStdout();
  writeFatalText("Unable to open: HARLOW.HGH");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open: HARLOW.HGH");
  // Closes the keeper while the fake screen still exists; the same routine is registered for
  // process exit and does nothing once the keeper is closed.
  restoreUserScreen();
}

}  // namespace
