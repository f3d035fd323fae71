/*
 * Checks the escaping against a table of inputs and expected texts, bytes above 127 included.
 */
#include "base/printable_text.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeControlBytes, ControlBytesBecomeEscapes) {
  // The NUL case passes its length, 5, because the literal alone would end at the NUL.
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"ECHO\\12.MSG", "ECHO\\12.MSG"},
      {"forged\n2026-01-01 00:00:00 [1] fatal", "forged\\n2026-01-01 00:00:00 [1] fatal"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \x9b", "caf\xc3\xa9 \x9b"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.shown) << c.shown;
}

}  // namespace
