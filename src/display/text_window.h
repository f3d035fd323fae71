// Text windows: screen rectangles that remember what they cover. Opening one
// saves the cells under it (and under its shadow) with the hardware cursor
// and draws a blank box; closing it puts everything back, so windows nest
// like a stack. Output into a window works like a small teletype with its
// own cursor, scrolling the interior when a line feed passes the last line.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

struct TextWindow {
  int16_t top = 0;  // the rectangle, frame included, 1-based and inclusive
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
  uint16_t attribute = 0;  // 0: nothing is drawn at opening
  uint16_t flags = 0;      // bits 0-1 frame style (2: no frame), bit 7 shadow
  std::vector<uint8_t> savedCells;
  int16_t savedCursorRow = 0;
  int16_t savedCursorColumn = 0;
  int16_t savedCursorVisible = 0;
  int16_t line = 1;  // the window's own cursor, from 1 inside the frame
  int16_t column = 1;
};

// The message box colours: black on light grey on every display.
constexpr uint8_t boxAttribute = 112;

// Keeps the user's screen (keepUserScreen), clears the screen and
// registers the exit routine that puts the user's screen back. Called once,
// before anything else is drawn.
void initWindows();

TextWindow* openWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, uint16_t attribute,
                       uint16_t flags);
// nullptr is ignored.
void closeWindow(TextWindow* window);
void setWindowCursor(TextWindow* window, int16_t line, int16_t column);
void windowPrintAt(TextWindow* window, int16_t line, int16_t column, const char* text);
int windowPutChar(TextWindow* window, int character);
// Returns the number of characters sent (at most 1,023), -1 when the text
// could not be formatted.
int windowPrintf(TextWindow* window, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vwindowPrintf(TextWindow* window, const char* format, va_list args);
void scrollWindowUp(TextWindow* window);

// The interior's width, and the interior's first row and column.
int16_t windowWidth(const TextWindow* window);
int16_t windowInteriorTop(const TextWindow* window);
int16_t windowInteriorLeft(const TextWindow* window);

// The parts of initWindows, for tests: keeping the user's screen and the
// exit routine itself. Opening an open keeper or closing a closed one does
// nothing.
void openScreenKeeper();
void restoreUserScreen();
