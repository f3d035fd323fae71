// Characters of a named character set read one at a time as Unicode code
// points, through the C library's iconv. The names are iconv's ("UTF-8",
// "ISO-8859-1", "CP850", "CP866", "CP437").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class CharsetDecoder {
 public:
  // valid() is false when the C library does not know the character set.
  explicit CharsetDecoder(const std::string& charset);
  ~CharsetDecoder();
  CharsetDecoder(const CharsetDecoder&) = delete;
  CharsetDecoder& operator=(const CharsetDecoder&) = delete;

  bool valid() const;

  enum class Result {
    Decoded,     // codePoint holds the character, `consumed` its bytes
    Invalid,     // the bytes at the front are no character; consumed is 1
    Incomplete,  // the bytes end inside a character; consumed is all of them
  };
  // The character at the front of [bytes, bytes + length), length > 0.
  Result next(const char* bytes, size_t length, uint32_t& codePoint, size_t& consumed);

 private:
  void* handle_;  // the iconv descriptor
};

}  // namespace platform
