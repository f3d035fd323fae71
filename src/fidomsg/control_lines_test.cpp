#include "fidomsg/control_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string stripped(std::string text) {
  stripControlLines(text.data());
  return text.c_str();
}

TEST(StripControlLines, RemovesKludgeAndSeenByLinesAndSurplusBlankLines) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\x01INTL 1:2/3 1:2/4\r\x01PID: x\r", ""},                      // kludges alone
      {"\x01MSGID: 1\r\nHello\r\n", "Hello\r\n"},                       // with the LF of its line end
      {"\x01" "A\r\r\nB\r", "\r\nB\r"},                                 // only one CR belongs to it
      {"a\rSEEN-BY: 1/2\rb\rSEEN-BY: 3/4\r", "a\rb\r"},                 // middle and end
      {"a\rSEEN-BY:\rb\r", "a\rb\r"},                                   // the word alone
      {"a\rSEEN-BY:", "a\r"},
      {"a\r SEEN-BY: 1\rSeen-by: 2\rSEEN-BY 3\r", "a\r SEEN-BY: 1\rSeen-by: 2\rSEEN-BY 3\r"},
      {"a\x01" "b\r", "a\x01" "b\r"},                                   // SOH inside a line
      {"a\r\x01last", "a\r"},                                           // last line without CR
      {"a\rSEEN-BY: 1", "a\r"},
      {"\x01", ""},
      {"a\n\x01not a line start\r", "a\n\x01not a line start\r"},      // LF alone ends no line
      {"\x01kludge\nSEEN-BY: 1\rtext\r", "text\r"},
      {"t\r\n\r\n\r\n", "t\r\n"},                                       // CR LF pairs at the end
      {"t\r\n\r\n", "t\r\n"},
      {"t\r\n", "t\r\n"},
      {"t\r\r", "t\r\r"},                                               // bare CRs are kept
      {"t\r\n\r\r\n", "t\r\n\r\r\n"},
      {"\r\n\r\n", "\r\n"},
      {"\r\n\r", "\r\n\r"},                                             // under 4 bytes never cut
      {"text\r\n\x01PATH: 1/2\r\n\r\nSEEN-BY: 1/2\r\n", "text\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stripped(c.text), c.expected) << c.text;
}

// A removed line between a bare CR and an LF makes the two one line end:
// the line after them is a line start, so a kludge there goes as well, and a
// second pass finds nothing more to take.
TEST(StripControlLines, LineStartsMadeByARemovalAreTested) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"\r\x01\r\n\n\x01", "\r\n"},
      {"a\r\x01K\r\n\n\x01Z\r\nb\r\n", "a\r\nb\r\n"},
      {"a\rSEEN-BY: 1\r\n\nSEEN-BY: 2\r", "a\r\n"},
      {"a\r\x01K\r\n\nb\r", "a\r\nb\r"},
      {"a\r\n\x01K\r\n\nb\r", "a\r\n\nb\r"},  // after CR LF an LF starts a line
  };
  for (const Case& c : cases) {
    std::string once = stripped(c.text);
    EXPECT_EQ(once, c.expected) << c.text;
    EXPECT_EQ(stripped(once), once) << c.text;
  }
}

// The plain way: for each removed line the rest of the text, with its NUL,
// is moved down over it; an LF that then follows a bare CR completes that
// line end.
void stripByMovingDown(char* text) {
  char* p = text;
  while (*p) {
    size_t skip = *p == '\x01' ? 1 : std::strncmp(p, "SEEN-BY:", 8) == 0 ? 8 : 0;
    char* cr = std::strchr(p + skip, '\r');
    char* end = cr ? cr + 1 + (cr[1] == '\n') : p + std::strlen(p);
    if (skip) {
      std::memmove(p, end, std::strlen(end) + 1);
      if (p != text && p[-1] == '\r' && *p == '\n') ++p;
    } else {
      p = end;
    }
  }
  size_t length = std::strlen(text);
  while (length >= 4 && std::memcmp(text + length - 4, "\r\n\r\n", 4) == 0) text[length -= 2] = '\0';
}

TEST(StripControlLines, SameResultAsMovingTheRestDownForEachLine) {
  const char* pieces[] = {"\x01", "SEEN-BY:", "SEEN-BY", "\r", "\n", "\r\n", "a", " ", "x\x01"};
  std::mt19937 random(12345);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    std::string expected = text;
    stripByMovingDown(expected.data());
    EXPECT_EQ(stripped(text), expected.c_str()) << testing::PrintToString(text);
  }
}

}  // namespace
