// Control-line stripping on any text: it never grows the text, leaves no
// line that starts with SOH or "SEEN-BY:", and a second pass changes
// nothing (the import strips what the export already stripped).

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read or write past the NUL is seen.
  std::unique_ptr<char[]> text(new char[size + 1]);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  size_t before = std::strlen(text.get());

  stripControlLines(text.get());
  std::string once(text.get());
  FUZZ_CHECK(once.size() <= before);
  checkNoControlLineStarts(text.get());

  stripControlLines(text.get());
  FUZZ_CHECK(once == text.get());
  return 0;
}
