#include "display/text_window.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/console_output.h"
#include "base/exit_routines.h"
#include "base/fatal_error.h"
#include "display/screen_primitives.h"

namespace {

int16_t frameDepth(const TextWindow* window) { return (window->flags & 3) != 2 ? 1 : 0; }
int16_t shadowMargin(const TextWindow* window) { return (window->flags & 128) ? 1 : 0; }

// The saved area: the window plus the row below it and the two columns to
// its right when it casts a shadow.
int16_t savedBottom(const TextWindow* window) {
  return static_cast<int16_t>(window->bottom + shadowMargin(window));
}
int16_t savedRight(const TextWindow* window) {
  return static_cast<int16_t>(window->right + 2 * shadowMargin(window));
}

// Not fatalError: the start-up hook would try to open a window for it.
[[noreturn]] void outOfWindowMemory() { consoleFatalHandler("Not enough memory to open window\n"); }

void openInto(TextWindow& window, int16_t top, int16_t left, int16_t bottom, int16_t right, uint16_t attribute,
              uint16_t flags) {
  window.top = top;
  window.left = left;
  window.bottom = bottom;
  window.right = right;
  window.attribute = attribute;
  window.flags = flags;
  size_t cells = static_cast<size_t>(savedBottom(&window) - top + 1) * static_cast<size_t>(savedRight(&window) - left + 1);
  try {
    window.savedCells.assign(cells * 2, 0);
  } catch (const std::bad_alloc&) {
    outOfWindowMemory();
  }
  saveCells(top, left, savedBottom(&window), savedRight(&window), window.savedCells.data());
  if (attribute != 0) drawBox(top, left, bottom, right, static_cast<uint8_t>(attribute), static_cast<int16_t>(flags));
  window.savedCursorRow = cursorRow();
  window.savedCursorColumn = cursorColumn();
  window.savedCursorVisible = isCursorOn();
  if (window.savedCursorVisible) cursorOff();
  setWindowCursor(&window, 1, 1);
}

void closeInto(TextWindow& window) {
  restoreCells(window.top, window.left, savedBottom(&window), savedRight(&window), window.savedCells.data());
  moveCursor(window.savedCursorRow, window.savedCursorColumn);
  if (window.savedCursorVisible) cursorOn();
}

}  // namespace

int16_t windowWidth(const TextWindow* window) {
  return static_cast<int16_t>(window->right - window->left + 1 - 2 * frameDepth(window));
}
int16_t windowInteriorTop(const TextWindow* window) { return static_cast<int16_t>(window->top + frameDepth(window)); }
int16_t windowInteriorLeft(const TextWindow* window) {
  return static_cast<int16_t>(window->left + frameDepth(window));
}

TextWindow* openWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, uint16_t attribute,
                       uint16_t flags) {
  TextWindow* window = new (std::nothrow) TextWindow;
  if (window == nullptr) outOfWindowMemory();
  openInto(*window, top, left, bottom, right, attribute, flags);
  return window;
}

void closeWindow(TextWindow* window) {
  if (window == nullptr) return;
  closeInto(*window);
  delete window;
}

void setWindowCursor(TextWindow* window, int16_t line, int16_t column) {
  window->line = line;
  window->column = column;
  moveCursor(static_cast<int16_t>(windowInteriorTop(window) + line - 1),
             static_cast<int16_t>(windowInteriorLeft(window) + column - 1));
}

void windowPrintAt(TextWindow* window, int16_t line, int16_t column, const char* text) {
  for (;;) {
    setWindowCursor(window, line, column);
    if (*text == '\0') return;
    putCharacter(cursorRow(), cursorColumn(), static_cast<uint8_t>(*text++));
    // The last interior column takes the character and keeps the cursor;
    // the rest of the text is dropped.
    if (column == windowWidth(window)) return;
    ++column;
  }
}

int windowPutChar(TextWindow* window, int character) {
  int16_t width = windowWidth(window);
  int16_t line = window->line;
  int16_t column = window->column;
  switch (character) {
    case 8:  // moves back without erasing, to the end of the line above at column 1
      if (column > 1) {
        setWindowCursor(window, line, static_cast<int16_t>(column - 1));
      } else if (line > 1) {
        setWindowCursor(window, static_cast<int16_t>(line - 1), width);
      }
      break;
    case 10:
      ++line;
      if (windowInteriorTop(window) + line - 1 > window->bottom - frameDepth(window)) {
        scrollWindowUp(window);
        --line;
      }
      setWindowCursor(window, line, column);
      break;
    case 13:
      setWindowCursor(window, line, 1);
      break;
    default:
      putCharacter(cursorRow(), cursorColumn(), static_cast<uint8_t>(character));
      ++column;
      if (column == width + 1) {
        windowPutChar(window, 13);
        windowPutChar(window, 10);
      } else {
        setWindowCursor(window, line, column);
      }
      break;
  }
  return character;
}

int vwindowPrintf(TextWindow* window, const char* format, va_list args) {
  char buffer[1024];
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) return -1;
  if (length > static_cast<int>(sizeof buffer) - 1) length = sizeof buffer - 1;
  for (int i = 0; i < length; ++i) {
    if (buffer[i] == '\n') {
      windowPutChar(window, 13);
      windowPutChar(window, 10);
    } else {
      windowPutChar(window, static_cast<uint8_t>(buffer[i]));
    }
  }
  return length;
}

int windowPrintf(TextWindow* window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = vwindowPrintf(window, format, args);
  va_end(args);
  return length;
}

void scrollWindowUp(TextWindow* window) {
  int16_t depth = frameDepth(window);
  int16_t top = static_cast<int16_t>(window->top + depth);
  int16_t left = static_cast<int16_t>(window->left + depth);
  int16_t bottom = static_cast<int16_t>(window->bottom - depth);
  int16_t right = static_cast<int16_t>(window->right - depth);
  copyCells(static_cast<int16_t>(top + 1), left, bottom, right, top, left);
  fillCells(bottom, left, bottom, right, ' ', static_cast<uint8_t>(window->attribute));
}

// The keeper stands for a framed full-screen window opened without drawing:
// the cursor is hidden and set where such a window's own cursor starts, at
// the first cell inside its frame.
void openScreenKeeper() {
  if (!keepUserScreen()) return;
  if (isCursorOn()) cursorOff();
  moveCursor(2, 2);
}

void restoreUserScreen() {
  if (!putBackUserScreen()) return;
  mouseHide();
  closeTextScreen();
  // A fatal message kept back while the display covered the terminal can
  // be read now that the user's screen is back (also printed by the last
  // exit stage, should the screen be restored only there).
  flushDeferredFatalText();
}

void initWindows() {
  initTextScreen();
  openScreenKeeper();
  fillCells(1, 1, screenRows, screenColumns, ' ', 7);
  mouseReset();
  mouseShow();
  // Standard output on this same terminal would be drawn over and then
  // wiped by the restore: fatal texts wait until the user's screen is back.
  if (screenTerminal().isStandardOutput()) setFatalTextDeferred(true);
  // Notices on standard error would be wiped the same way.
  if (screenInteractive()) setNoticesHeld(true);
  atProcessExit(ExitStage::RestoreScreen, restoreUserScreen);
}
