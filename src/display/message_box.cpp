#include "display/message_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ascii.h"
#include "base/fatal_error.h"
#include "display/screen_primitives.h"
#include "display/text_window.h"

namespace {

constexpr size_t widestBoxLine = 74;
constexpr size_t mostBoxLines = 18;

// A hotkey is an int (a key code): only the ASCII letters fold.
int upperCase(int character) { return character < 128 ? asciiUpper(static_cast<char>(character)) : character; }

int hotkeyOf(const MessageButton& button) {
  size_t length = std::strlen(button.label);
  if (button.hotkeyIndex < 0 || static_cast<size_t>(button.hotkeyIndex) >= length) return 0;
  return static_cast<uint8_t>(button.label[button.hotkeyIndex]);
}

int16_t labelLength(const MessageButton& button) { return static_cast<int16_t>(std::strlen(button.label)); }

// Not fatalError: the hook may be the start-up handler, which would open
// another box and need the memory that just ran out.
[[noreturn]] void outOfMemory() { consoleFatalHandler("Out of Memory\n"); }

class Box {
 public:
  Box(int16_t row, int16_t column, int16_t buttonCount, const MessageButton* buttons, int16_t escapeAllowed,
      const std::vector<std::string>& lines)
      : column_(column), count_(buttonCount), buttons_(buttons), escapeAllowed_(escapeAllowed) {
    try {
      starts_.resize(static_cast<size_t>(buttonCount));
    } catch (const std::bad_alloc&) {
      outOfMemory();
    }
    layOut(row, lines);
  }

  int16_t wait();

 private:
  void layOut(int16_t row, const std::vector<std::string>& lines);
  void drawButtonAt(int index, bool selected) {
    drawButton(buttonRow(), starts_[index], buttons_[index].hotkeyIndex, buttons_[index].label, selected ? 1 : 0);
  }
  int16_t buttonRow() const { return static_cast<int16_t>(bottom_ - 2); }
  // A click: the index of the button under it, or clickEscapes, or -1 when
  // nothing happens.
  static constexpr int clickEscapes = -2;
  int clickAt(int16_t row, int16_t column) const;
  int16_t press(int index);
  int16_t choose(int hotkey);
  int16_t chooseButton(int index);
  int16_t finish(int16_t result);

  int16_t column_;
  int16_t count_;
  const MessageButton* buttons_;
  int16_t escapeAllowed_;
  std::vector<int16_t> starts_;
  int selected_ = 0;
  int16_t top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  TextWindow* window_ = nullptr;
};

void Box::layOut(int16_t row, const std::vector<std::string>& lines) {
  int textWidth = 0;
  for (const std::string& line : lines) textWidth = std::max(textWidth, static_cast<int>(line.size()));
  int buttonsWidth = count_ - 1 - 2;
  for (int i = 0; i < count_; ++i) buttonsWidth += labelLength(buttons_[i]) + 4;
  int width = textWidth > buttonsWidth ? textWidth : buttonsWidth;
  int lineCount = static_cast<int>(lines.size());
  top_ = static_cast<int16_t>(row - (lineCount + 6) / 2);
  bottom_ = static_cast<int16_t>(top_ + lineCount + 5);
  left_ = static_cast<int16_t>(column_ - (width + 4) / 2);
  right_ = static_cast<int16_t>(left_ + width + 3);
  // The frame in bright white, the interior black on light grey.
  window_ = openWindow(top_, left_, bottom_, right_, 127, 129);
  fillAttributes(static_cast<int16_t>(top_ + 1), static_cast<int16_t>(left_ + 1), static_cast<int16_t>(bottom_ - 1),
                 static_cast<int16_t>(right_ - 1), boxAttribute);
  for (int j = 0; j < lineCount; ++j) centreText(static_cast<int16_t>(top_ + 2 + j), column_, lines[j].c_str());
  int16_t start = static_cast<int16_t>(column_ - buttonsWidth / 2);
  for (int i = 0; i < count_; ++i) {
    starts_[i] = start;
    start = static_cast<int16_t>(start + labelLength(buttons_[i]) + 5);
    drawButtonAt(i, i == 0);
  }
}

int Box::clickAt(int16_t row, int16_t column) const {
  if (row == buttonRow() && column >= left_ && column <= right_) {
    // A button's span takes in its shadow column; between buttons nothing
    // happens.
    for (int i = 0; i < count_; ++i) {
      if (column >= starts_[i] && column <= starts_[i] + labelLength(buttons_[i]) + 2) return i;
    }
    return -1;
  }
  if (!escapeAllowed_) return -1;
  bool inside = row >= top_ && row <= bottom_ && column >= left_ && column <= right_;
  return inside ? -1 : clickEscapes;
}

int16_t Box::wait() {
  for (;;) {
    readMouse();
    bool keyReady = keyWaiting() != 0;
    if (!keyReady && !mouseState().left) continue;
    if (mouseState().left) {
      // The position where the button is let go is the one that counts.
      while (mouseState().left) readMouse();
      int hit = clickAt(mouseState().row, mouseState().column);
      if (hit == clickEscapes) return finish(27);
      if (hit >= 0) return press(hit);
    }
    if (!keyReady) continue;
    int key = readKey();
    if (key == 13) return press(selected_);
    if (key == 27) {
      if (escapeAllowed_) return finish(27);
    } else if (key == platform::keyF1) {
      if (buttons_[selected_].help) buttons_[selected_].help();
    } else if ((key == platform::keyLeft || key == platform::keyRight) && count_ > 1) {
      drawButtonAt(selected_, false);
      selected_ = (selected_ + (key == platform::keyRight ? 1 : count_ - 1)) % count_;
      drawButtonAt(selected_, true);
    } else if (key >= 32 && key <= 127) {
      int16_t result = choose(key);
      if (result >= 0) return result;
    }
  }
}

// Enter and clicks go by the hotkey of their button, as if it were typed,
// so of two buttons with the same hotkey the first is always the one chosen.
int16_t Box::press(int index) {
  int hotkey = hotkeyOf(buttons_[index]);
  if (hotkey == 0) return chooseButton(index);  // a button without a hotkey is still chosen
  return choose(hotkey);
}

// -1 when no button has the hotkey.
int16_t Box::choose(int hotkey) {
  for (int i = 0; i < count_; ++i) {
    int own = hotkeyOf(buttons_[i]);
    if (own != 0 && upperCase(own) == upperCase(hotkey)) return chooseButton(i);
  }
  return -1;
}

int16_t Box::chooseButton(int index) {
  finish(0);
  if (buttons_[index].action) {
    buttons_[index].action();
    return 0;
  }
  return static_cast<int16_t>(upperCase(hotkeyOf(buttons_[index])));
}

int16_t Box::finish(int16_t result) {
  closeWindow(window_);
  window_ = nullptr;
  return result;
}

}  // namespace

void drawButton(int16_t row, int16_t column, int16_t hotkeyIndex, const char* label, int16_t selected) {
  constexpr uint8_t face = 32;  // black on green
  int length = static_cast<int>(std::strlen(label));
  putCell(row, column, ' ', face);
  for (int i = 0; i < length; ++i) {
    uint8_t foreground = i == hotkeyIndex ? 14 : selected ? 11 : 0;
    putCell(row, static_cast<int16_t>(column + 1 + i), static_cast<uint8_t>(label[i]), face + foreground);
  }
  putCell(row, static_cast<int16_t>(column + length + 1), ' ', face);
  constexpr uint8_t shadow = (boxAttribute / 16) & 15;
  putCell(row, static_cast<int16_t>(column + length + 2), 223, shadow);
  for (int c = column + 1; c <= column + length + 2; ++c) putCell(static_cast<int16_t>(row + 1), static_cast<int16_t>(c), 220, shadow);
  if (!isColourDisplay()) {
    // Without colour the selection shows as a pair of pointing triangles.
    putCell(row, column, selected ? 16 : ' ', face);
    putCell(row, static_cast<int16_t>(column + length + 1), selected ? 17 : ' ', face);
  }
}

int16_t messageBoxLines(int16_t row, int16_t column, int16_t buttonCount, const MessageButton* buttons,
                        int16_t escapeAllowed, const std::vector<std::string>& lines) {
  Box box(row, column, buttonCount, buttons, escapeAllowed, lines);
  return box.wait();
}

std::vector<std::string> boxLinesFor(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size() && lines.size() < mostBoxLines) {
    size_t end = std::min(text.size(), at + widestBoxLine);
    size_t newline = text.find('\n', at);
    if (newline != std::string::npos && newline < end) {
      lines.push_back(text.substr(at, newline - at));
      at = newline + 1;
      continue;
    }
    if (end < text.size() && text[end] != ' ') {
      // Break at the last blank, or after the last backslash of a path.
      size_t point = text.find_last_of(" \\", end - 1);
      if (point != std::string::npos && point > at) end = text[point] == ' ' ? point : point + 1;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void startupFatalHandler(const char* message) {
  if (screenInteractive()) {
    const MessageButton ok[1] = {{"Ok", 0, nullptr, nullptr}};
    messageBoxLines(13, 40, 1, ok, 0, boxLinesFor(message));
  }
  consoleFatalHandler(screenInteractive() ? "" : message);
}
