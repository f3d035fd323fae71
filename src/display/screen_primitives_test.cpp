/*
 * Checks the cell screen through its public operations: cell contents, copying, frames and
 * shadows, the timing of terminal writes, the cursor and input. They share one global Display, so
 * a test starts with FakeScreen or useTerminal. Writes change the cells at once, while drawing
 * them may wait for a frame; tests of contents therefore read cells back, and tests of drawing
 * compare the terminal's show counts.
 */
#include "display/screen_primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/fake_terminal.h"
#include "fake_system.h"

namespace {

using display_testing::FakeScreen;
using display_testing::paintPattern;
using display_testing::rowText;

TEST(ScreenCells, TextRunsOnIntoTheNextRowAsInVideoMemoryAndStopsAtItsEnd) {
  FakeScreen screen;
  fillCells(1, 1, 25, 80, '.', 7);
  // A and B take columns 79 and 80; C falls at byte 2 * 160 + 80 * 2 = 480, which is row 4, column
  // 1.
  writeText(3, 79, "ABC");
  EXPECT_EQ(rowText(3, 78, 80), ".AB");
  EXPECT_EQ(rowText(4, 1, 2), "C.");
  writeText(25, 80, "XY");  // Y would lie past the screen's memory
  EXPECT_EQ(readCell(25, 80).character, 'X');
  EXPECT_EQ(readCell(25, 80).attribute, 7);
}

TEST(ScreenCells, SavedCellsAreCharacterThenAttributeRowAfterRow) {
  FakeScreen screen;
  putCell(2, 3, 'a', 0x11);
  putCell(2, 4, 'b', 0x22);
  putCell(3, 3, 'c', 0x33);
  putCell(3, 4, 'd', 0x44);
  std::vector<uint8_t> buffer(8);
  saveCells(2, 3, 3, 4, buffer.data());
  EXPECT_EQ(buffer, (std::vector<uint8_t>{'a', 0x11, 'b', 0x22, 'c', 0x33, 'd', 0x44}));

  const std::vector<uint8_t> other{'w', 1, 'x', 2, 'y', 3, 'z', 4};
  restoreCells(10, 10, 10, 13, other.data());
  EXPECT_EQ(rowText(10, 10, 13), "wxyz");
  EXPECT_EQ(readCell(10, 13).attribute, 4);
}

TEST(ScreenCells, FillsChangeOnlyWhatTheyName) {
  FakeScreen screen;
  fillCells(5, 5, 6, 8, 'q', 0x1F);
  fillAttributes(5, 6, 6, 6, 0x70);
  fillCharacters(6, 7, 6, 8, 'z');
  putCharacter(5, 5, 'p');
  // The explicit length 6 is needed because the expected text begins with a zero byte, which would
  // otherwise end the string; the zeros are the untouched cells in columns 4 and 9.
  EXPECT_EQ(rowText(5, 4, 9), std::string("\0pqqq\0", 6));
  EXPECT_EQ(rowText(6, 5, 8), "qqzz");
  EXPECT_EQ(readCell(5, 5).attribute, 0x1F);
  EXPECT_EQ(readCell(6, 6).attribute, 0x70);
  EXPECT_EQ(readCell(6, 7).attribute, 0x1F);
}

TEST(ScreenCells, CopyCellsMovesOverlappingRectanglesIntact) {
  struct Case {
    const char* name;
    int top, left, bottom, right, toRow, toColumn;
  };
  // Both copying orders are covered: up and left shift the byte offset by -160 and -4 and run
  // forwards, down and right by +160 and +4 and run backwards. Run forwards, the move right would
  // write column 1 over column 3 before column 3 had been copied to column 5.
  const Case cases[] = {
      {"scroll up one line", 8, 7, 22, 74, 7, 7},
      {"scroll down one line", 7, 7, 21, 74, 8, 7},
      {"right within a row", 5, 1, 5, 10, 5, 3},
      {"left within a row", 5, 3, 5, 12, 5, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FakeScreen screen;
    paintPattern();
    std::vector<ScreenCell> before;
    for (int r = test.top; r <= test.bottom; ++r) {
      for (int c = test.left; c <= test.right; ++c) before.push_back(readCell(r, c));
    }
    copyCells(test.top, test.left, test.bottom, test.right, test.toRow, test.toColumn);
    size_t i = 0;
    for (int r = test.top; r <= test.bottom; ++r) {
      for (int c = test.left; c <= test.right; ++c, ++i) {
        ScreenCell moved = readCell(r + test.toRow - test.top, c + test.toColumn - test.left);
        ASSERT_EQ(moved.character, before[i].character) << r << "," << c;
        ASSERT_EQ(moved.attribute, before[i].attribute) << r << "," << c;
      }
    }
  }
}

TEST(ScreenCells, ScrollUpLeavesTheLastRowAsItWas) {
  FakeScreen screen;
  paintPattern();
  // Rows 8 to 22 land on 7 to 21. Row 22 is a source but not a destination, so a caller that
  // scrolls must blank it itself.
  copyCells(8, 7, 22, 74, 7, 7);
  EXPECT_EQ(readCell(7, 7).character, 'H');
  EXPECT_EQ(readCell(21, 74).character, 'V');
  EXPECT_EQ(readCell(22, 7).character, 'V');
  EXPECT_EQ(readCell(7, 6).character, 'G');  // outside the rectangle
}

TEST(ScreenCells, CentredTextStartsHalfItsLengthLeftAndKeepsAttributes) {
  FakeScreen screen;
  fillCells(1, 1, 2, 80, ' ', 112);
  centreText(1, 40, std::string(50, 'x').c_str());
  // Half the length is rounded down, so 50 and 51 characters both start at 40 - 25 = 15 and the
  // odd one reaches column 65.
  centreText(2, 40, std::string(51, 'y').c_str());
  EXPECT_EQ(rowText(1, 14, 16), " xx");
  EXPECT_EQ(rowText(1, 64, 65), "x ");
  EXPECT_EQ(rowText(2, 14, 16), " yy");
  EXPECT_EQ(rowText(2, 65, 66), "y ");
  EXPECT_EQ(readCell(1, 15).attribute, 112);
}

TEST(ScreenCells, FramesUseTheDoubleOrSingleLinePieces) {
  struct Case {
    int16_t style;
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  };
  const Case cases[] = {{0, 201, 187, 200, 188, 205, 186}, {1, 218, 191, 192, 217, 196, 179},
                        {3, 218, 191, 192, 217, 196, 179}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.style);
    FakeScreen screen;
    drawFrame(3, 4, 6, 9, test.style, 0x1E);
    EXPECT_EQ(readCell(3, 4).character, test.topLeft);
    EXPECT_EQ(readCell(3, 9).character, test.topRight);
    EXPECT_EQ(readCell(6, 4).character, test.bottomLeft);
    EXPECT_EQ(readCell(6, 9).character, test.bottomRight);
    EXPECT_EQ(readCell(3, 5).character, test.horizontal);
    EXPECT_EQ(readCell(6, 8).character, test.horizontal);
    EXPECT_EQ(readCell(4, 4).character, test.vertical);
    EXPECT_EQ(readCell(5, 9).character, test.vertical);
    EXPECT_EQ(readCell(5, 9).attribute, 0x1E);
    EXPECT_EQ(readCell(4, 5).character, 0);  // inside stays
  }
}

TEST(ScreenCells, BoxShadowDarkensOneRowBelowAndTwoColumnsRight) {
  FakeScreen screen;
  fillCells(1, 1, 25, 80, 176, 31);
  // Flags 129 are 128 for the shadow plus 1 for a single-line frame. The shadow covers columns 55
  // and 56 in rows 11 to 16, and columns 28 to 56 in row 17.
  drawBox(10, 26, 16, 54, 127, 129);
  EXPECT_EQ(readCell(10, 26).character, 218);
  EXPECT_EQ(readCell(12, 30).character, ' ');
  EXPECT_EQ(readCell(12, 30).attribute, 127);
  for (int r = 11; r <= 16; ++r) {
    for (int c = 55; c <= 56; ++c) {
      EXPECT_EQ(readCell(r, c).attribute, 7) << r << "," << c;
      EXPECT_EQ(readCell(r, c).character, 176) << r << "," << c;
    }
  }
  for (int c = 28; c <= 56; ++c) EXPECT_EQ(readCell(17, c).attribute, 7) << c;
  // The corners of the shadow stay lit.
  EXPECT_EQ(readCell(10, 55).attribute, 31);
  EXPECT_EQ(readCell(17, 27).attribute, 31);
  EXPECT_EQ(readCell(17, 57).attribute, 31);
  EXPECT_EQ(readCell(16, 57).attribute, 31);
}

TEST(ScreenCells, BoxWithoutFrameIsAllBlanks) {
  FakeScreen screen;
  drawBox(7, 7, 22, 74, 31, 2);
  EXPECT_EQ(readCell(7, 7).character, ' ');
  EXPECT_EQ(readCell(22, 74).attribute, 31);
  EXPECT_EQ(readCell(23, 9).attribute, 0);  // no shadow
}

TEST(ScreenCells, ATerminalIsBroughtInLineOncePerOperation) {
  FakeScreen screen;
  int before = screen.terminal.shows;
  // The fills and the frame inside drawBox hold a ScreenChange of their own; the depth returns to
  // zero when drawBox ends, so the terminal is written once.
  drawBox(4, 6, 23, 75, 31, 129);
  EXPECT_EQ(screen.terminal.shows, before + 1);
}

// The terminal is written at most once a frame (40 ms); the last change is
// drawn before anyone can look: input, a child program, the end.
TEST(ScreenCells, ChangesWithinAFrameWaitAndAreDrawnBeforeInput) {
  FakeScreen screen;
  int before = screen.terminal.shows;
  for (int i = 0; i < 1000; ++i) putCharacter(1, 1, static_cast<uint8_t>('a' + i % 26));
  // The first change is drawn at once; the second show allowed here covers a loop that runs past
  // 40 ms.
  EXPECT_LE(screen.terminal.shows, before + 2) << "1,000 changes within a few frames at most";
  int drawn = screen.terminal.shows;
  putCharacter(1, 2, 'z');
  screen.terminal.key(13);
  keyWaiting();
  // This also holds if a frame passed in between: putCharacter would then have drawn the change
  // itself and left keyWaiting nothing to draw.
  EXPECT_EQ(screen.terminal.shows, drawn + 1) << "the waiting change, before the key is looked at";
  keyWaiting();
  EXPECT_EQ(screen.terminal.shows, drawn + 1) << "nothing new to draw";
  putCharacter(1, 3, 'y');
  suspendTextScreen();
  EXPECT_EQ(screen.terminal.shows, drawn + 2) << "before a child program";
  // Resuming redraws in full and begins a new frame, so the next change waits until
  // closeTextScreen draws it.
  resumeTextScreen();
  putCharacter(1, 4, 'x');
  int beforeClose = screen.terminal.shows;
  closeTextScreen();
  EXPECT_EQ(screen.terminal.shows, beforeClose + 1) << "before the end";
}

// Frames are counted on the system's monotonic clock: a change within 40 ms
// of the last drawing waits, and the first change a frame later is drawn
// with it.
TEST(ScreenCells, AChangeWaitsUntilAFrameHasPassedOnTheSystemsClock) {
  testing_support::HostSystemWithClock clock;
  FakeScreen screen;
  putCharacter(1, 1, 'a');
  int drawn = screen.terminal.shows;
  // One nanosecond short of a frame; the later step of 1 makes exactly 40,000,000, which is enough
  // because render tests for less than a frame. Time alone draws nothing: the write of c triggers
  // the drawing, and b goes with it.
  clock.now += 39'999'999;
  putCharacter(1, 2, 'b');
  EXPECT_EQ(screen.terminal.shows, drawn) << "within the frame";
  clock.now += 1;
  putCharacter(1, 3, 'c');
  EXPECT_EQ(screen.terminal.shows, drawn + 1) << "a frame later";
}

TEST(ScreenCursor, HidingAndShowingKeepsTheShapeFirstSeen) {
  FakeScreen screen;
  EXPECT_EQ(isCursorOn(), 1);
  cursorOff();
  EXPECT_EQ(isCursorOn(), 0);
  // The second cursorOff must not remember the hidden shape (start 32) as the one to restore;
  // captureShape records a shape just once, so cursorOn brings back the visible one.
  cursorOff();
  cursorOn();
  EXPECT_EQ(isCursorOn(), 1);
  moveCursor(12, 34);
  EXPECT_EQ(cursorRow(), 12);
  EXPECT_EQ(cursorColumn(), 34);
}

TEST(ScreenInput, WithoutMouseTheReadingIsEmpty) {
  FakeScreen screen;
  screen.terminal.mouseAttached = false;
  // readMouse relies on the presence recorded here and returns before asking the terminal when it
  // is 0, so the click stays unread.
  mouseReset();
  screen.terminal.click(5, 5);
  readMouse();
  EXPECT_EQ(mouseState().present, 0);
  EXPECT_EQ(mouseState().row, 0);
  EXPECT_EQ(mouseState().column, 0);
  EXPECT_EQ(mouseState().left, 0);
}

TEST(ScreenInput, MouseReportsComeInOrder) {
  FakeScreen screen;
  screen.terminal.click(14, 39);
  readMouse();
  EXPECT_EQ(mouseState().present, 1);
  EXPECT_EQ(mouseState().left, 1);
  EXPECT_EQ(mouseState().row, 14);
  EXPECT_EQ(mouseState().column, 39);
  // The next reading has the button up but still carries a position. readMouse clears the state
  // first, so column 39 comes from this reading and is not left over from the one before.
  readMouse();
  EXPECT_EQ(mouseState().left, 0);
  EXPECT_EQ(mouseState().column, 39);
}

TEST(ScreenInput, ColourFollowsTheTerminal) {
  FakeScreen screen;
  EXPECT_EQ(isColourDisplay(), 1);
  screen.terminal.colourShown = false;
  EXPECT_EQ(isColourDisplay(), 0);
}

TEST(ScreenInput, WithoutATerminalNoWaitCanLast) {
  // The headless terminal reports a key waiting and answers Enter, code 13, so a loop that waits
  // for a key can end with nobody there.
  useTerminal(nullptr);  // headless until a terminal is opened
  EXPECT_FALSE(screenInteractive());
  EXPECT_EQ(keyWaiting(), 1);
  EXPECT_EQ(readKey(), 13);
  fillCells(1, 1, 25, 80, ' ', 7);  // the cells still work
  EXPECT_EQ(readCell(25, 80).attribute, 7);
}

}  // namespace
