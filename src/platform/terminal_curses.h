// The controlling terminal driven through ncursesw. Only the terminal files
// include curses; this header keeps it out by holding the curses objects
// behind opaque pointers.
#pragma once

#include <clocale>
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/terminal.h"

struct screen;

namespace platform {

// ncursesw turns wide characters into bytes with the thread's locale. The
// rest of the program keeps the "C" locale, so that character classes and
// letter case never depend on the user's settings; only calls into curses
// run under the user's character set.
class LocaleScope {
 public:
  explicit LocaleScope(locale_t locale) : previous_(uselocale(locale)) {}
  ~LocaleScope() { uselocale(previous_); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t previous_;
};

class CursesTerminal : public Terminal {
 public:
  // Takes ownership of the open /dev/tty stream; nullptr when the terminal
  // type is unknown or unfit for full-screen use.
  static std::unique_ptr<CursesTerminal> open(FILE* tty);
  ~CursesTerminal() override;

  bool interactive() const override { return true; }
  bool colour() const override { return colour_; }
  bool isStandardOutput() const override;
  void show(const ScreenImage& image) override;
  bool keyWaiting() override;
  int readKey() override;
  bool mousePresent() override { return mouse_; }
  MouseReading readMouse() override;
  void suspend() override;
  void resume() override;
  void close() override;

 private:
  CursesTerminal(FILE* tty, locale_t locale);
  bool start();
  void enableInput();

  // Output
  void drawCell(int row, int column, uint8_t character, uint8_t attribute);
  int colourPair(int foreground, int background);
  void redrawAll();

  // Input: everything the terminal sent goes into the two queues.
  void pumpInput(int timeoutMs);
  bool drainInput();
  void takeInput(int status, unsigned int code);
  void takeMouse();

  FILE* tty_;
  int fd_;
  locale_t locale_;
  screen* screen_ = nullptr;
  bool open_ = false;
  bool unicode_ = false;
  bool colour_ = false;
  bool sixteenColours_ = false;
  bool mouse_ = false;
  bool lost_ = false;  // the terminal hung up: nobody will answer

  std::vector<int> pairs_;  // pair number by curses foreground * 16 + background, 0 = none yet
  int nextPair_ = 1;

  std::vector<uint8_t> image_;  // the last image asked for
  std::vector<uint8_t> shown_;  // what the terminal shows
  bool shownValid_ = false;
  ScreenImage last_;

  std::deque<int> keys_;
  std::deque<MouseReading> mouseReports_;
  MouseReading mouseState_;
};

}  // namespace platform
