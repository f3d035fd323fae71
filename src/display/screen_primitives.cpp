#include "display/screen_primitives.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/system.h"

namespace {

constexpr int rowBytes = screenColumns * 2;
constexpr int screenBytes = screenRows * rowBytes;

// Stands in when there is no terminal: nothing is shown, and since nobody
// can answer, every wait for a key is answered at once with Enter.
class HeadlessTerminal : public platform::Terminal {
 public:
  bool interactive() const override { return false; }
  bool colour() const override { return true; }
  bool isStandardOutput() const override { return false; }
  void show(const platform::ScreenImage&) override {}
  bool keyWaiting() override { return true; }
  int readKey() override { return platform::keyEnter; }
  bool mousePresent() override { return false; }
  platform::MouseReading readMouse() override { return {}; }
  void suspend() override {}
  void resume() override {}
  void close() override {}
};

struct CursorShape {
  int16_t start;
  int16_t end;
};

struct Display {
  std::array<uint8_t, screenBytes> video{};
  // The hardware cursor: the usual underline shape of an 80-column colour
  // text mode until changed.
  int16_t cursorRow = 1;
  int16_t cursorColumn = 1;
  CursorShape shape{6, 7};
  CursorShape remembered{-1, -1};  // captured at the first cursorOff/cursorOn
  platform::Terminal* terminal = nullptr;
  std::unique_ptr<platform::Terminal> ownedTerminal;
  HeadlessTerminal headless;
  int changeDepth = 0;
  // A terminal is written at most once a frame; a change within the frame
  // waits, and is drawn by the next change after it or before anyone can
  // look (input, a child program, a wait, the end).
  bool pending = false;
  // When the terminal was last written, by the system's monotonic clock;
  // nothing yet: the first change is drawn at once.
  std::optional<int64_t> lastShown;
  MouseState mouse;  // as readMouse last found it
  // The user's screen, kept from the start of the run until it is put back.
  struct UserScreen {
    bool kept = false;
    std::array<uint8_t, screenBytes> video{};
    int16_t cursorRow = 1;
    int16_t cursorColumn = 1;
    bool cursorVisible = false;
  } user;
};

// 25 frames a second: the counters of a fast run still visibly move, while
// drawing costs a few per cent of it instead of doubling it.
constexpr int64_t frameNanoseconds = 40'000'000;

Display display;

platform::Terminal& currentTerminal() {
  return display.terminal != nullptr ? *display.terminal : display.headless;
}

void show() {
  display.pending = false;
  display.lastShown = platform::os().monotonicNanoseconds();
  platform::ScreenImage image;
  image.cells = display.video.data();
  image.rows = screenRows;
  image.columns = screenColumns;
  image.cursorRow = display.cursorRow;
  image.cursorColumn = display.cursorColumn;
  image.cursorVisible = display.shape.start < 32;
  currentTerminal().show(image);
}

void render() {
  if (!currentTerminal().interactive()) return;  // nobody to show it to
  if (display.lastShown && platform::os().monotonicNanoseconds() - *display.lastShown < frameNanoseconds) {
    display.pending = true;
    return;
  }
  show();
}

// The last state, drawn now if a change is waiting for its frame.
void drawPending() {
  if (display.pending) show();
}

// Every public operation holds one of these; the terminal is brought in line
// once, when the outermost operation ends.
class ScreenChange {
 public:
  ScreenChange() { ++display.changeDepth; }
  ~ScreenChange() {
    if (--display.changeDepth == 0) render();
  }
  ScreenChange(const ScreenChange&) = delete;
  ScreenChange& operator=(const ScreenChange&) = delete;
};

// The cell's two bytes, or nullptr outside the screen's memory.
uint8_t* cellAt(int row, int column) {
  int offset = (row - 1) * rowBytes + (column - 1) * 2;
  if (offset < 0 || offset + 1 >= screenBytes) return nullptr;
  return display.video.data() + offset;
}

void captureShape() {
  if (display.remembered.start == -1) display.remembered = display.shape;
}

}  // namespace

// A terminal has no video modes, no monochrome adapter at B000h and no CGA
// snow: the cell screen stands in for the colour text buffer of mode 3, and
// the retrace waits and display blanking of a snowy adapter have nothing to
// apply to, so they are left out.
void initTextScreen() {
  if (display.terminal != nullptr) return;
  display.ownedTerminal = platform::openControllingTerminal();
  display.terminal = display.ownedTerminal ? display.ownedTerminal.get() : &display.headless;
}

void fillCells(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t character, uint8_t attribute) {
  ScreenChange change;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (uint8_t* cell = cellAt(r, c)) {
        cell[0] = character;
        cell[1] = attribute;
      }
    }
  }
}

void putCell(int16_t row, int16_t column, uint8_t character, uint8_t attribute) {
  fillCells(row, column, row, column, character, attribute);
}

void fillAttributes(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attribute) {
  ScreenChange change;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (uint8_t* cell = cellAt(r, c)) cell[1] = attribute;
    }
  }
}

void fillCharacters(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t character) {
  ScreenChange change;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (uint8_t* cell = cellAt(r, c)) cell[0] = character;
    }
  }
}

void saveCells(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c, buffer += 2) {
      const uint8_t* cell = cellAt(r, c);
      buffer[0] = cell ? cell[0] : 0;
      buffer[1] = cell ? cell[1] : 0;
    }
  }
}

void restoreCells(int16_t top, int16_t left, int16_t bottom, int16_t right, const uint8_t* buffer) {
  ScreenChange change;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c, buffer += 2) {
      if (uint8_t* cell = cellAt(r, c)) {
        cell[0] = buffer[0];
        cell[1] = buffer[1];
      }
    }
  }
}

void copyCells(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t toRow, int16_t toColumn) {
  ScreenChange change;
  int rowShift = toRow - top;
  int columnShift = toColumn - left;
  auto move = [&](int r, int c) {
    const uint8_t* from = cellAt(r, c);
    uint8_t* to = cellAt(r + rowShift, c + columnShift);
    if (from && to) std::memmove(to, from, 2);
  };
  // A destination later in screen order is filled from the last cell back,
  // so that no cell is overwritten before it has been moved.
  bool backwards = rowShift * rowBytes + columnShift * 2 > 0;
  if (backwards) {
    for (int r = bottom; r >= top; --r) {
      for (int c = right; c >= left; --c) move(r, c);
    }
  } else {
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) move(r, c);
    }
  }
}

void writeText(int16_t row, int16_t column, const char* text) {
  ScreenChange change;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (uint8_t* cell = cellAt(row, column + i)) cell[0] = static_cast<uint8_t>(text[i]);
  }
}

void putCharacter(int16_t row, int16_t column, uint8_t character) {
  fillCharacters(row, column, row, column, character);
}

void centreText(int16_t row, int16_t column, const char* text) {
  int length = static_cast<int>(std::strlen(text));
  writeText(row, static_cast<int16_t>(column - length / 2), text);
}

void drawFrame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, uint8_t attribute) {
  struct Pieces {
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
  };
  constexpr Pieces doubleLine{201, 187, 200, 188, 205, 186};
  constexpr Pieces singleLine{218, 191, 192, 217, 196, 179};
  const Pieces& p = style == 0 ? doubleLine : singleLine;
  ScreenChange change;
  putCell(top, left, p.topLeft, attribute);
  putCell(top, right, p.topRight, attribute);
  putCell(bottom, left, p.bottomLeft, attribute);
  putCell(bottom, right, p.bottomRight, attribute);
  for (int c = left + 1; c <= right - 1; ++c) {
    putCell(top, static_cast<int16_t>(c), p.horizontal, attribute);
    putCell(bottom, static_cast<int16_t>(c), p.horizontal, attribute);
  }
  for (int r = top + 1; r <= bottom - 1; ++r) {
    putCell(static_cast<int16_t>(r), left, p.vertical, attribute);
    putCell(static_cast<int16_t>(r), right, p.vertical, attribute);
  }
}

void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attribute, int16_t flags) {
  ScreenChange change;
  fillCells(top, left, bottom, right, ' ', attribute);
  if ((flags & 3) != 2) drawFrame(top, left, bottom, right, static_cast<int16_t>(flags & 3), attribute);
  if (flags & 128) {
    // One row below and two columns right; characters stay, only the
    // colour darkens.
    fillAttributes(static_cast<int16_t>(top + 1), static_cast<int16_t>(right + 1), bottom,
                   static_cast<int16_t>(right + 2), 7);
    fillAttributes(static_cast<int16_t>(bottom + 1), static_cast<int16_t>(left + 2), static_cast<int16_t>(bottom + 1),
                   static_cast<int16_t>(right + 2), 7);
  }
}

void cursorOff() {
  ScreenChange change;
  captureShape();
  display.shape.start = 32;
}

void cursorOn() {
  ScreenChange change;
  captureShape();
  display.shape = display.remembered;
}

void moveCursor(int16_t row, int16_t column) {
  ScreenChange change;
  display.cursorRow = row;
  display.cursorColumn = column;
}

int16_t cursorRow() { return display.cursorRow; }
int16_t cursorColumn() { return display.cursorColumn; }
int16_t isCursorOn() { return display.shape.start < 32 ? 1 : 0; }

int16_t isColourDisplay() { return currentTerminal().colour() ? 1 : 0; }

int16_t keyWaiting() {
  drawPending();
  return currentTerminal().keyWaiting() ? 1 : 0;
}

int16_t readKey() {
  drawPending();
  return static_cast<int16_t>(currentTerminal().readKey());
}

void mouseReset() { display.mouse.present = currentTerminal().mousePresent() ? 1 : 0; }

// The terminal draws its own mouse pointer, outside the cells, so there is
// no pointer to hide from a write or to show again: both are no-ops.
void mouseShow() {}
void mouseHide() {}

void readMouse() {
  int16_t present = display.mouse.present;
  display.mouse = MouseState{};
  display.mouse.present = present;
  if (!present) return;
  drawPending();
  platform::MouseReading reading = currentTerminal().readMouse();
  display.mouse.row = static_cast<int16_t>(reading.row);
  display.mouse.column = static_cast<int16_t>(reading.column);
  display.mouse.left = reading.left ? 1 : 0;
}

void suspendTextScreen() {
  drawPending();
  currentTerminal().suspend();
}

void resumeTextScreen() {
  currentTerminal().resume();
  show();
}

void closeTextScreen() {
  drawPending();
  currentTerminal().close();
}

void drawScreenNow() { drawPending(); }

bool keepUserScreen() {
  if (display.user.kept) return false;
  display.user.kept = true;
  display.user.video = display.video;
  display.user.cursorRow = display.cursorRow;
  display.user.cursorColumn = display.cursorColumn;
  display.user.cursorVisible = isCursorOn() != 0;
  return true;
}

bool putBackUserScreen() {
  if (!display.user.kept) return false;
  ScreenChange change;
  display.user.kept = false;
  display.video = display.user.video;
  moveCursor(display.user.cursorRow, display.user.cursorColumn);
  if (display.user.cursorVisible) cursorOn();
  return true;
}

platform::Terminal& screenTerminal() { return currentTerminal(); }

bool screenInteractive() { return currentTerminal().interactive(); }

void useTerminal(platform::Terminal* terminal) {
  display.ownedTerminal.reset();
  display.video.fill(0);
  display.cursorRow = 1;
  display.cursorColumn = 1;
  display.shape = {6, 7};
  display.remembered = {-1, -1};
  display.terminal = terminal;
  display.pending = false;
  display.lastShown.reset();
  display.mouse = MouseState{};
  display.user = {};
}

ScreenCell readCell(int16_t row, int16_t column) {
  const uint8_t* cell = cellAt(row, column);
  if (!cell) return {0, 0};
  return {cell[0], cell[1]};
}

const MouseState& mouseState() { return display.mouse; }
