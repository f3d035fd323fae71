// Keys and mouse reports from the controlling terminal, as PC key codes and
// mouse readings.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <poll.h>

#include "platform/terminal_curses.h"

namespace platform {

namespace {

// Keys without a character: 256 plus the PC scan code.
int scanCodeKey(unsigned int code) {
  if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(10))) {
    return keyF1 + static_cast<int>(code - KEY_F(1));
  }
  switch (code) {
    case KEY_F(11): return 256 + 133;
    case KEY_F(12): return 256 + 134;
    case KEY_LEFT: return keyLeft;
    case KEY_RIGHT: return keyRight;
    case KEY_UP: return keyUp;
    case KEY_DOWN: return keyDown;
    case KEY_HOME: return 256 + 71;
    case KEY_END: return 256 + 79;
    case KEY_PPAGE: return 256 + 73;
    case KEY_NPAGE: return 256 + 81;
    case KEY_IC: return 256 + 82;
    case KEY_DC: return 256 + 83;
    case KEY_BTAB: return 256 + 15;
    case KEY_BACKSPACE: return keyBackspace;
    case KEY_ENTER: return keyEnter;
    default: return -1;
  }
}

// A typed character: ASCII as itself, others as their PC character code
// when the PC set has them.
int characterKey(unsigned int code) {
  if (code == '\r' || code == '\n') return keyEnter;
  if (code == 127) return keyBackspace;
  if (code < 128) return static_cast<int>(code);
  for (int pc = 128; pc < 256; ++pc) {
    if (cp437Glyph(static_cast<uint8_t>(pc)) == code) return pc;
  }
  return -1;
}

}  // namespace

bool CursesTerminal::drainInput() {
  LocaleScope scope(locale_);
  bool any = false;
  wtimeout(stdscr, 0);
  for (;;) {
    wint_t code = 0;
    int status = wget_wch(stdscr, &code);
    if (status == ERR) return any;
    any = true;
    takeInput(status, code);
  }
}

void CursesTerminal::pumpInput(int timeoutMs) {
  if (!open_ || lost_) return;
  if (drainInput() || timeoutMs == 0) return;
  // Wait on the descriptor ourselves: a hung-up terminal shows as such
  // here, where curses would only report "no key" again and again.
  pollfd watch{fd_, POLLIN, 0};
  int ready = poll(&watch, 1, timeoutMs);
  // Also after an interruption: a resize arrives as a key.
  drainInput();
  if (ready > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) lost_ = true;
}

void CursesTerminal::takeInput(int status, unsigned int code) {
  if (status != KEY_CODE_YES) {
    int key = characterKey(code);
    if (key >= 0) keys_.push_back(key);
    return;
  }
  if (code == KEY_MOUSE) {
    takeMouse();
  } else if (code == KEY_RESIZE) {
    redrawAll();
  } else {
    int key = scanCodeKey(code);
    if (key >= 0) keys_.push_back(key);
  }
}

void CursesTerminal::takeMouse() {
  // curses hands out the newest waiting event first; the reports are kept
  // in the order they happened.
  std::vector<MEVENT> events;
  MEVENT event;
  while (getmouse(&event) == OK) events.push_back(event);
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    MouseReading reading{it->y + 1, it->x + 1, false};
    if (it->bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) {
      reading.left = true;
      mouseReports_.push_back(reading);
    }
    if (it->bstate & (BUTTON1_RELEASED | BUTTON1_CLICKED)) {
      reading.left = false;
      mouseReports_.push_back(reading);
    }
  }
}

bool CursesTerminal::keyWaiting() {
  if (keys_.empty()) pumpInput(50);
  // A terminal that hung up answers every question with Enter, so that no
  // wait can last for ever.
  return !keys_.empty() || lost_;
}

int CursesTerminal::readKey() {
  while (keys_.empty() && !lost_) pumpInput(-1);
  if (keys_.empty()) return keyEnter;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

MouseReading CursesTerminal::readMouse() {
  if (mouseReports_.empty()) pumpInput(mouseState_.left ? 50 : 0);
  if (!mouseReports_.empty()) {
    mouseState_ = mouseReports_.front();
    mouseReports_.pop_front();
  }
  if (lost_) mouseState_.left = false;
  return mouseState_;
}

}  // namespace platform
