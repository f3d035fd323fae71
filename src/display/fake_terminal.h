// A terminal for the display's tests: input comes from a script of keys and
// mouse reports, and a test that waits for more input than it scripted fails
// instead of hanging.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/screen_primitives.h"
#include "platform/terminal.h"

namespace display_testing {

struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the display waited for input beyond the script") {}
};

class FakeTerminal : public platform::Terminal {
 public:
  bool colourShown = true;
  bool mouseAttached = true;
  bool sameAsStandardOutput = false;
  int shows = 0;
  int suspends = 0;
  int resumes = 0;
  bool closed = false;

  void key(int code) { script_.push_back({true, code, {}}); }
  void press(int row, int column) { script_.push_back({false, 0, {row, column, true}}); }
  void release(int row, int column) { script_.push_back({false, 0, {row, column, false}}); }
  void click(int row, int column) {
    press(row, column);
    release(row, column);
  }
  bool scriptDone() const { return script_.empty(); }

  bool interactive() const override { return true; }
  bool colour() const override { return colourShown; }
  bool isStandardOutput() const override { return sameAsStandardOutput; }
  void show(const platform::ScreenImage&) override { ++shows; }
  bool keyWaiting() override {
    if (script_.empty()) throw ScriptEnded();
    return script_.front().isKey;
  }
  int readKey() override {
    if (script_.empty() || !script_.front().isKey) throw ScriptEnded();
    int code = script_.front().key;
    script_.pop_front();
    return code;
  }
  bool mousePresent() override { return mouseAttached; }
  platform::MouseReading readMouse() override {
    if (!script_.empty() && !script_.front().isKey) {
      state_ = script_.front().mouse;
      script_.pop_front();
    } else if (state_.left) {
      throw ScriptEnded();  // held for ever
    }
    return state_;
  }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  void close() override { closed = true; }

 private:
  struct Input {
    bool isKey;
    int key;
    platform::MouseReading mouse;
  };
  std::deque<Input> script_;
  platform::MouseReading state_;
};

// Installs a fake terminal on a fresh screen of zero bytes for one test.
class FakeScreen {
 public:
  FakeScreen() {
    useTerminal(&terminal);
    mouseReset();
  }
  ~FakeScreen() { useTerminal(nullptr); }
  FakeScreen(const FakeScreen&) = delete;
  FakeScreen& operator=(const FakeScreen&) = delete;

  FakeTerminal terminal;
};

// The characters of row `row` from column `from` to `to`.
inline std::string rowText(int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(readCell(row, c).character);
  return text;
}

// Every row gets its own letter, every column its own attribute.
inline void paintPattern() {
  for (int r = 1; r <= screenRows; ++r) {
    for (int c = 1; c <= screenColumns; ++c) putCell(r, c, static_cast<uint8_t>('A' + r - 1), static_cast<uint8_t>(c));
  }
}

// Every cell of the screen, as saveCells lays them out.
inline std::vector<uint8_t> wholeScreen() {
  std::vector<uint8_t> cells(screenRows * screenColumns * 2);
  saveCells(1, 1, screenRows, screenColumns, cells.data());
  return cells;
}

}  // namespace display_testing
