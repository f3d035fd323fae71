// The terminal that stands in for the PC's video memory, BIOS keyboard and
// mouse driver. The display keeps the 25 x 80 cell screen in memory and hands
// the whole image over after each change; a Terminal copies what changed to
// the real screen and turns the terminal's key and mouse reports into PC key
// codes and mouse readings. Tests use a fake with scripted input.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// The cell screen as video memory holds it: rows of 80 cells, each a CP437
// character byte followed by a PC attribute byte.
struct ScreenImage {
  const uint8_t* cells = nullptr;
  int rows = 25;
  int columns = 80;
  int cursorRow = 1;  // 1-based
  int cursorColumn = 1;
  bool cursorVisible = false;
};

// One mouse report: the pointer's cell (1-based) and the left button.
struct MouseReading {
  int row = 0;
  int column = 0;
  bool left = false;
};

// PC key codes: the character code, or 256 plus the scan code for keys that
// have no character.
constexpr int keyEnter = 13;
constexpr int keyEscape = 27;
constexpr int keyBackspace = 8;
constexpr int keyF1 = 256 + 59;
constexpr int keyLeft = 256 + 75;
constexpr int keyRight = 256 + 77;
constexpr int keyUp = 256 + 72;
constexpr int keyDown = 256 + 80;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // False for the headless stand-in: nothing is shown and nobody answers.
  virtual bool interactive() const = 0;
  // Whether the terminal shows colours; without them the display behaves
  // as on a monochrome adapter.
  virtual bool colour() const = 0;
  // Whether standard output is this same terminal, so that text written
  // there would land on the full-screen display.
  virtual bool isStandardOutput() const = 0;

  // Brings the terminal's screen in line with the image.
  virtual void show(const ScreenImage& image) = 0;

  // True when a key is waiting; when none is, waits briefly (tens of
  // milliseconds) for one, so that polling loops do not spin.
  virtual bool keyWaiting() = 0;
  // Waits for a key and takes it.
  virtual int readKey() = 0;

  virtual bool mousePresent() = 0;
  // The next mouse report in arrival order, so a press and a release that
  // come together are both seen; when none is pending, the last state. While
  // the button is held it waits briefly for the release.
  virtual MouseReading readMouse() = 0;

  // Around a child program: hand the terminal over in its ordinary modes
  // (the screen stays as drawn), then take it back and redraw everything.
  virtual void suspend() = 0;
  virtual void resume() = 0;

  // Puts back the user's screen and cursor; the terminal is unusable after.
  virtual void close() = 0;
};

// The controlling terminal (/dev/tty) taken over full-screen on its
// alternate screen, or nullptr when there is none that can be used (no
// /dev/tty, TERM unset, unknown or dumb).
std::unique_ptr<Terminal> openControllingTerminal();

// The Unicode character shown for a CP437 code (0 shows as a blank).
char32_t cp437Glyph(uint8_t code);

}  // namespace platform
