/*
 * Cuts a NUL-terminated text into wrapped lines and hands them over in parts through one reused
 * body buffer. Characters gather in a line buffer, which a CR or an overflow moves into the body.
 * When a part is full, the callback runs and the body is cleared for the next line, so the
 * callback must take what it needs before it returns.
 */
#include "import/text_parts.h"

#include <cstring>

namespace {

// The cast matters where char is signed: a plain 0x8D would be 141 and never equal a char read
// from the text.
constexpr char softCarriageReturn = static_cast<char>(0x8D);

class PartAssembler {
 public:
  PartAssembler(char* body, size_t capacity, const std::function<void()>& postPart, bool softReturns)
      : body_(body), capacity_(capacity), postPart_(postPart), softReturns_(softReturns) {
    clearBody();
  }

  void feed(const char* text) {
    for (const char* p = text;; ++p) {
      char c = *p;
      if (c == '\0') break;
      if (c == '\n' || (c == softCarriageReturn && softReturns_)) continue;
      if (c == '\r') {
        if (lineLength_ == 0) line_[lineLength_++] = ' ';  // an empty line keeps one blank
        emitLine();
      } else if (lineLength_ < velmorLineWidth) {
        line_[lineLength_++] = c;
      } else {
        wrap(c);
      }
    }
    // Text after the last CR is still in line_; after a closing CR nothing is left and no extra
    // line arises.
    if (lineLength_ > 0) emitLine();
    post();
  }

 private:
  void wrap(char c) {
    if (c == ' ') {  // the blank at the break is dropped
      emitLine();
      return;
    }
    int lastSpace = -1;
    for (int i = lineLength_ - 1; i >= 0; --i) {
      if (line_[i] == ' ') {
        lastSpace = i;
        break;
      }
    }
    if (lastSpace < 0) {
      emitLine();
      line_[lineLength_++] = c;
      return;
    }
    // The emitted line keeps the blank at its end; the word after it moves on.
    char carry[velmorLineWidth + 1];
    // With 70 letters, a blank and 8 letters held, lastSpace is 70: 71 characters go out, 8 are
    // carried, and c becomes the ninth.
    int carryLength = lineLength_ - (lastSpace + 1);
    std::memcpy(carry, line_ + lastSpace + 1, static_cast<size_t>(carryLength));
    lineLength_ = lastSpace + 1;
    emitLine();
    std::memcpy(line_, carry, static_cast<size_t>(carryLength));
    lineLength_ = carryLength;
    line_[lineLength_++] = c;
  }

  void emitLine() {
    if (partLines_ == linesPerPart) {
      post();
      clearBody();
    }
    // 199 lines of 80 bytes and a NUL always fit the 64,000-byte body; the
    // check only keeps a smaller buffer safe.
    if (bodyLength_ + static_cast<size_t>(lineLength_) + 2 <= capacity_) {
      std::memcpy(body_ + bodyLength_, line_, static_cast<size_t>(lineLength_));
      bodyLength_ += static_cast<size_t>(lineLength_);
      body_[bodyLength_++] = '\r';
      body_[bodyLength_] = '\0';
    }
    ++partLines_;
    lineLength_ = 0;
  }

  void post() { postPart_(); }

  void clearBody() {
    bodyLength_ = 0;
    body_[0] = '\0';
    partLines_ = 0;
  }

  char* body_;
  size_t capacity_;
  const std::function<void()>& postPart_;
  bool softReturns_;
  size_t bodyLength_ = 0;
  int partLines_ = 0;
  char line_[velmorLineWidth + 1] = {};
  int lineLength_ = 0;
};

}  // namespace

void convertTextToParts(const char* strippedText, char* body, size_t bodyCapacity,
                        const std::function<void()>& postPart, bool softReturns) {
  PartAssembler assembler(body, bodyCapacity, postPart, softReturns);
  assembler.feed(strippedText);
}
