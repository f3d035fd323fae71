#include "platform/charset_decoder.h"

#include <errno.h>
#include <iconv.h>

namespace platform {
namespace {

const iconv_t noHandle = reinterpret_cast<iconv_t>(-1);

}  // namespace

CharsetDecoder::CharsetDecoder(const std::string& charset)
    : handle_(reinterpret_cast<void*>(::iconv_open("UTF-32LE", charset.c_str()))) {}

CharsetDecoder::~CharsetDecoder() {
  if (valid()) ::iconv_close(reinterpret_cast<iconv_t>(handle_));
}

bool CharsetDecoder::valid() const { return reinterpret_cast<iconv_t>(handle_) != noHandle; }

CharsetDecoder::Result CharsetDecoder::next(const char* bytes, size_t length, uint32_t& codePoint, size_t& consumed) {
  iconv_t cd = reinterpret_cast<iconv_t>(handle_);
  unsigned char out[4] = {};
  char* in = const_cast<char*>(bytes);
  size_t inLeft = length;
  char* outAt = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  // Room for one code point only: iconv stops with E2BIG after the first
  // character, so each call reads exactly one.
  size_t result = ::iconv(cd, &in, &inLeft, &outAt, &outLeft);
  int error = result == static_cast<size_t>(-1) ? errno : 0;
  consumed = length - inLeft;
  if (outLeft == 0) {
    codePoint = static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 |
                static_cast<uint32_t>(out[2]) << 16 | static_cast<uint32_t>(out[3]) << 24;
    return Result::Decoded;
  }
  // Nothing came out: a bad sequence, or the text ends inside a character.
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  if (error == EINVAL) {
    consumed = length;
    return Result::Incomplete;
  }
  consumed = 1;
  return Result::Invalid;
}

}  // namespace platform
