// Control-line stripping on any text: it never grows the text, leaves no
// line that starts with SOH or "SEEN-BY:", gives what the plain algorithm
// gives (move the rest of the text down over each removed line), and a
// second pass changes nothing (the import strips what the export stripped).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fidomsg/control_lines.h"
#include "fuzz_check.h"

namespace {

// Lines start at the start of the text and after each CR and the one LF
// that may follow it.
void checkNoControlLineStarts(const char* text) {
  const char* p = text;
  while (*p) {
    FUZZ_CHECK(*p != 0x01);
    FUZZ_CHECK(std::strncmp(p, "SEEN-BY:", 8) != 0);
    const char* cr = std::strchr(p, '\r');
    if (!cr) break;
    p = cr + 1;
    if (*p == '\n') ++p;
  }
}

// The plain algorithm, on a copy: slow, but obviously the rule.
std::string plainStrip(std::string t) {
  size_t p = 0;
  while (p < t.size()) {
    size_t from;
    if (t[p] == 0x01) {
      from = p + 1;
    } else if (t.compare(p, 8, "SEEN-BY:") == 0) {
      from = p + 8;
    } else {
      size_t cr = t.find('\r', p);
      if (cr == std::string::npos) break;
      p = cr + 1;
      if (p < t.size() && t[p] == '\n') ++p;
      continue;
    }
    size_t cr = t.find('\r', from);
    size_t end = cr == std::string::npos ? t.size() : cr + 1;
    if (end < t.size() && t[end] == '\n') ++end;
    t.erase(p, end - p);
    // A bare CR before and an LF after the removed line make one line end.
    if (p > 0 && t[p - 1] == '\r' && p < t.size() && t[p] == '\n') ++p;
  }
  while (t.size() >= 4 && t.compare(t.size() - 4, 4, "\r\n\r\n") == 0) t.resize(t.size() - 2);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read or write past the NUL is seen.
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  size_t before = std::strlen(text.get());
  const std::string expected = plainStrip(text.get());

  stripControlLines(text.get());
  std::string once(text.get());
  FUZZ_CHECK(once.size() <= before);
  FUZZ_CHECK(once == expected);
  checkNoControlLineStarts(text.get());

  stripControlLines(text.get());
  FUZZ_CHECK(once == text.get());
  return 0;
}
