/*
 * Drives the modal box with scripted keys and mouse reports and checks its result, its cells and
 * the screen it leaves behind. The script must be queued before the box opens, because the call
 * returns only once a button or an escape ends the wait. To see the box while it is up, a button's
 * help routine copies the screen when F1 is read; the test later puts that copy back and reads
 * single cells from it. The fatal handler ends the process, so its tests run in a child process.
 */
#include "display/message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/fake_terminal.h"
#include "display/screen_primitives.h"
#include "display/text_window.h"
#include "test_support.h"

namespace {

using display_testing::FakeScreen;
using display_testing::rowText;
using display_testing::wholeScreen;
using display_testing::FakeTerminal;

// These must equal the platform's key codes. They lie above 127, so the box cannot take them for
// typed hotkeys.
constexpr int F1 = 315, Left = 331, Right = 333;

// With the default text of 25 characters the box covers rows 10 to 16 and columns 26 to 54; the
// click positions in the table of ways out rely on this.
int16_t okBox(int16_t escapeAllowed, const char* text = "Unable to find HARLOW.CFG") {
  const MessageButton ok[] = {{"Ok", 0, nullptr, nullptr}};
  return messageBoxLines(13, 40, 1, ok, escapeAllowed, {text});
}

// One line of 25 characters gives top 13 - 7 / 2 = 10, bottom 10 + 1 + 5 = 16, left 40 - 29 / 2 =
// 26 and right 26 + 25 + 3 = 54.
TEST(MessageBox, StartUpBoxLayout) {
  FakeScreen screen;
  // A background other than zero bytes shows whether closing the box puts back both characters and
  // attributes.
  fillCells(1, 1, 25, 80, 176, 31);
  std::vector<uint8_t> before = wholeScreen();
  // The help routine runs while the box is up: it looks at the screen then.
  std::vector<uint8_t> during;
  const MessageButton ok[] = {{"Ok", 0, nullptr, [&] { during = wholeScreen(); }}};
  screen.terminal.key(F1);
  screen.terminal.key(13);
  EXPECT_EQ(messageBoxLines(13, 40, 1, ok, 0, {"Unable to find HARLOW.CFG"}), 'O');
  EXPECT_EQ(wholeScreen(), before);  // shadow included

  restoreCells(1, 1, 25, 80, during.data());
  EXPECT_EQ(readCell(10, 26).character, 218);
  EXPECT_EQ(readCell(16, 54).character, 217);
  EXPECT_EQ(readCell(10, 26).attribute, 127);
  EXPECT_EQ(readCell(11, 27).attribute, 112);
  EXPECT_EQ(readCell(15, 53).attribute, 112);
  EXPECT_EQ(rowText(12, 27, 53), " Unable to find HARLOW.CFG ");
  // The button: blank, O, k, blank on row 14 from column 38; its shadow
  // right of it and on the row below.
  EXPECT_EQ(rowText(14, 37, 43), "  Ok \xDF ");
  // The hotkey colour wins over the selection colour, so the O of the selected button has 14 and
  // only the k has 11.
  const uint8_t buttonAttributes[] = {112, 32, 32 + 14, 32 + 11, 32, 7, 112};
  for (int c = 37; c <= 43; ++c) EXPECT_EQ(readCell(14, c).attribute, buttonAttributes[c - 37]) << c;
  EXPECT_EQ(rowText(15, 38, 43), " \xDC\xDC\xDC\xDC ");
  EXPECT_EQ(readCell(15, 39).attribute, 7);
  EXPECT_EQ(readCell(15, 38).attribute, 112);
  // The box's own shadow.
  EXPECT_EQ(readCell(11, 56).attribute, 7);
  // The box's shadow changes the attribute alone: the background character 176 still shows
  // through.
  EXPECT_EQ(readCell(17, 28).attribute, 7);
  EXPECT_EQ(readCell(17, 28).character, 176);
}

TEST(MessageBox, WaysOutOfTheStartUpBox) {
  struct Case {
    const char* name;
    int16_t escapeAllowed;
    void (*script)(FakeTerminal&);
    int16_t result;
  };
  // The button starts at column 38 and its span ends at 38 + 2 + 2 = 42, so a click on 43 misses.
  // Where a row expects its first input to be ignored, a later Enter or release ends the wait.
  const Case cases[] = {
      {"Enter", 0, [](FakeTerminal& t) { t.key(13); }, 'O'},
      {"capital O", 0, [](FakeTerminal& t) { t.key('O'); }, 'O'},
      {"small o", 0, [](FakeTerminal& t) { t.key('o'); }, 'O'},
      {"Escape ignored", 0, [](FakeTerminal& t) { t.key(27); t.key(13); }, 'O'},
      {"other keys ignored", 0, [](FakeTerminal& t) { t.key('x'); t.key(Left); t.key(F1); t.key(13); }, 'O'},
      {"click on the first column", 0, [](FakeTerminal& t) { t.click(14, 38); }, 'O'},
      {"click on the shadow column", 0, [](FakeTerminal& t) { t.click(14, 42); }, 'O'},
      {"click past the shadow", 0, [](FakeTerminal& t) { t.click(14, 43); t.key(13); }, 'O'},
      {"click outside ignored", 0, [](FakeTerminal& t) { t.click(3, 3); t.key(13); }, 'O'},
      {"release counts, not press", 0, [](FakeTerminal& t) { t.press(14, 39); t.release(2, 2); t.press(2, 2); t.release(14, 40); }, 'O'},
      {"Escape allowed", 1, [](FakeTerminal& t) { t.key(27); }, 27},
      {"click outside allowed", 1, [](FakeTerminal& t) { t.click(20, 40); }, 27},
      {"click inside does nothing", 1, [](FakeTerminal& t) { t.click(12, 30); t.key(13); }, 'O'},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FakeScreen screen;
    test.script(screen.terminal);
    EXPECT_EQ(okBox(test.escapeAllowed), test.result);
    // Inputs left over would mean that the box closed too early, even if the result happened to
    // match.
    EXPECT_TRUE(screen.terminal.scriptDone());
  }
}

TEST(MessageBox, ArrowsMoveTheSelectionAndWrap) {
  struct Case {
    std::vector<int> keys;
    int16_t result;
  };
  // Left from the first button gives (0 + 2 - 1) % 2 = 1, the last one; Right twice comes back to
  // 0.
  const Case cases[] = {
      {{13}, 'Y'},
      {{Right, 13}, 'N'},
      {{Right, Right, 13}, 'Y'},
      {{Left, 13}, 'N'},
      {{Left, Right, 13}, 'Y'},
  };
  const MessageButton buttons[] = {{"Yes", 0, nullptr, nullptr}, {"No", 0, nullptr, nullptr}};
  for (const Case& test : cases) {
    FakeScreen screen;
    for (int key : test.keys) screen.terminal.key(key);
    EXPECT_EQ(messageBoxLines(13, 40, 2, buttons, 0, {"Go on?"}), test.result);
  }
}

TEST(MessageBox, TwoButtonsSitFiveColumnsApartAfterTheLabel) {
  FakeScreen screen;
  std::vector<uint8_t> during;
  const MessageButton buttons[] = {{"Yes", 0, nullptr, [&] { during = wholeScreen(); }},
                                   {"No", 0, nullptr, nullptr}};
  // F1 has to come before Enter and while "Yes" is selected, as only that button takes the copy.
  screen.terminal.key(F1);
  screen.terminal.key(13);
  messageBoxLines(13, 40, 2, buttons, 0, {"Go on?"});
  restoreCells(1, 1, 25, 80, during.data());
  // B = 7 + 6 + 1 - 2 = 12: the first button starts at column 34.
  EXPECT_EQ(rowText(14, 34, 46), std::string(" Yes \xDF   No \xDF"));
  EXPECT_EQ(readCell(14, 36).attribute, 32 + 11);  // selected
  EXPECT_EQ(readCell(14, 43).attribute, 32 + 14);  // hotkey
  EXPECT_EQ(readCell(14, 44).attribute, 32);
}

TEST(MessageBox, ClickBetweenButtonsDoesNothingAndClicksChooseByHotkey) {
  int first = 0, second = 0;
  // Two buttons with the same hotkey: the first is always chosen.
  const MessageButton buttons[] = {{"Ok", 0, [&] { ++first; }, nullptr}, {"Off", 0, [&] { ++second; }, nullptr}};
  FakeScreen screen;
  // "Ok" spans columns 34 to 38 with its shadow, "Off" 41 to 46.
  screen.terminal.click(14, 39);
  // Columns 39 and 40 lie in the gap, so the box stays open until the third click. That one hits
  // "Off", but its hotkey O is looked up from the first button on and finds "Ok".
  screen.terminal.click(14, 40);
  screen.terminal.click(14, 44);
  EXPECT_EQ(messageBoxLines(13, 40, 2, buttons, 0, {"Which?"}), 0);
  EXPECT_TRUE(screen.terminal.scriptDone());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST(MessageBox, WithoutColourTheSelectionShowsAsTriangles) {
  FakeScreen screen;
  screen.terminal.colourShown = false;
  std::vector<uint8_t> during;
  const MessageButton buttons[] = {{"Yes", 0, nullptr, nullptr},
                                   {"No", 0, nullptr, [&] { during = wholeScreen(); }}};
  // The move to "No" must also wipe the triangles "Yes" was first drawn with, which is why both
  // buttons are checked.
  screen.terminal.key(Right);
  screen.terminal.key(F1);
  screen.terminal.key(13);
  messageBoxLines(13, 40, 2, buttons, 0, {"Go on?"});
  restoreCells(1, 1, 25, 80, during.data());
  EXPECT_EQ(rowText(14, 34, 38), " Yes ");
  EXPECT_EQ(rowText(14, 42, 45), "\x10No\x11");
}

TEST(MessageBox, LongMessagesAreBrokenToFitTheScreen) {
  // The directory has 64 characters and the whole message 103. The cut at 74 falls among the V's,
  // so the line ends after the backslash before them.
  const std::string directory = "C:\\BBS\\" + std::string(50, 'V') + "\\MWORK\\";
  EXPECT_EQ(boxLinesFor("Possibly Corrupted Data File: " + directory + "MCONF.DAT"),
            (std::vector<std::string>{"Possibly Corrupted Data File: C:\\BBS\\",
                                      std::string(50, 'V') + "\\MWORK\\MCONF.DAT"}));
  // The blank at the break is dropped and does not start the second line.
  std::vector<std::string> words = boxLinesFor(std::string(70, 'a') + " bbbbbbbbbb");
  EXPECT_EQ(words, (std::vector<std::string>{std::string(70, 'a'), "bbbbbbbbbb"}));
  // With no blank or backslash the text is cut hard: 13 lines of 74 make 962 characters, and the
  // last 61 fill a fourteenth.
  std::vector<std::string> cut = boxLinesFor(std::string(1023, 'x'));
  EXPECT_EQ(cut.size(), 14u);
  EXPECT_EQ(cut[0].size(), 74u);
  EXPECT_EQ(boxLinesFor("Unable to find HARLOW.CFG"), std::vector<std::string>{"Unable to find HARLOW.CFG"});
}

// 18 lines of 74 characters give rows 1 to 24 and columns 1 to 78, which leaves one row and two
// columns for the shadow. The first Enter answers the first box; F1 and the second Enter belong to
// the one that is copied.
TEST(MessageBox, WidestMessageBoxStaysOnTheScreen) {
  FakeScreen screen;
  screen.terminal.key(13);
  std::vector<std::string> lines(18, std::string(74, 'w'));
  const MessageButton ok[] = {{"Ok", 0, nullptr, [] {}}};
  std::vector<uint8_t> during;
  const MessageButton look[] = {{"Ok", 0, nullptr, [&] { during = wholeScreen(); }}};
  screen.terminal.key(F1);
  screen.terminal.key(13);
  messageBoxLines(13, 40, 1, ok, 0, lines);
  messageBoxLines(13, 40, 1, look, 0, lines);
  restoreCells(1, 1, 25, 80, during.data());
  EXPECT_EQ(readCell(1, 1).character, 218);
  EXPECT_EQ(readCell(24, 78).character, 217);
  EXPECT_EQ(readCell(25, 80).attribute, 7);  // the shadow's last cell
}

// Escape is not allowed here, so the small o closes the box. If that failed too, the next wait
// would throw ScriptEnded and not reach the exit code.
TEST(StartupFatalHandler, ShowsTheBoxAndEndsWithExitCode1) {
  EXPECT_EXIT(
      {
        FakeScreen screen;
        screen.terminal.key(27);
        screen.terminal.key('o');
        startupFatalHandler("Unable to find HARLOW.CFG");
      },
      testing::ExitedWithCode(1), "");
}

// Standard output is redirected inside the child, so the test's own output is untouched, and exit
// code 3 tells a failed redirection from the handler's 1. The percent sign in the path checks that
// the message is not used as a format.
TEST(StartupFatalHandler, WithoutATerminalWritesTheTextAsTheConsoleDoes) {
  testing_support::TempDir dir;
  std::string output = (dir.path() / "out.txt").string();
  EXPECT_EXIT(
      {
        useTerminal(nullptr);
        if (!std::freopen(output.c_str(), "w", stdout)) std::_Exit(3);
        startupFatalHandler("Unable to open: C:\\VELMOR\\100%\\SYSDAT1.DAT");
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(testing_support::readWholeFile(output), "Unable to open: C:\\VELMOR\\100%\\SYSDAT1.DAT");
}

}  // namespace
