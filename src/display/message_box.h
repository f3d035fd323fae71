// A modal box of text lines above a row of buttons, centred on a screen
// position, waiting for the user to choose a button with the keyboard or the
// mouse; and the start-up fatal handler that shows its message in one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MessageButton {
  const char* label;
  int16_t hotkeyIndex;          // index in label of the hotkey character
  std::function<void()> action;  // when set, runs on choosing; the box returns 0
  std::function<void()> help;    // F1 while this button is selected
};

// Returns 27 for Escape or a click outside the box (only with escapeAllowed
// 1), 0 when the chosen button's action ran, else the chosen button's hotkey
// character in upper case.
int16_t messageBoxLines(int16_t row, int16_t column, int16_t buttonCount, const MessageButton* buttons,
                        int16_t escapeAllowed, const std::vector<std::string>& lines);

void drawButton(int16_t row, int16_t column, int16_t hotkeyIndex, const char* label, int16_t selected);

// The fatal handler of the start-up phase: the message in a box with an "Ok"
// button, then exit code 1. Without a terminal nobody could answer the box,
// so the text goes to standard output as the console handler writes it.
[[noreturn]] void startupFatalHandler(const char* message);

// The lines a fatal message is shown in: at most 74 characters each, the
// widest box whose shadow still fits on the screen (a path can make the text
// longer), broken at a blank where one is near, and no more lines than fit
// on the screen.
std::vector<std::string> boxLinesFor(const std::string& text);
