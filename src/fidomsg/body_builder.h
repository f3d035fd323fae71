// A NUL-terminated text built in a fixed area (the text area of MsgBuffer):
// every append goes in whole or not at all, so nothing is ever written past
// the area and the text always ends in its NUL.
#pragma once

#include <cstddef>
#include <string_view>

class BodyBuilder {
 public:
  // Starts an empty text; capacity counts the NUL, so it must be at least 1.
  BodyBuilder(char* area, size_t capacity);

  // Appends the bytes when they, `keepFree` further bytes and the NUL fit;
  // otherwise changes nothing, remembers the overflow and returns false.
  // keepFree holds room for what must still follow (the tear and origin lines).
  bool append(std::string_view bytes, size_t keepFree = 0);

  const char* text() const { return area_; }
  size_t length() const { return length_; }
  // Bytes that can still be appended before the NUL.
  size_t room() const { return capacity_ - 1 - length_; }
  bool overflowed() const { return overflowed_; }

 private:
  char* area_;
  size_t capacity_;
  size_t length_ = 0;
  bool overflowed_ = false;
};
