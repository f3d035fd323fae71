#include "export/outgoing_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string tail = "\r\n--- Harlow v11.0\r\n * Origin: Tag (1:2/3)\r\n";

std::string body(const std::string& velmorText, bool highAscii = true, size_t capacity = 64000) {
  std::vector<char> area(capacity);
  OutgoingBody out(area.data(), capacity, "Tag", "1:2/3");
  out.appendKludge("\x01PID: x\r");
  out.appendVelmorText(velmorText.data(), velmorText.size(), highAscii);
  out.finish();
  EXPECT_EQ(std::string(area.data()).size(), out.length());
  return std::string(area.data(), out.length());
}

TEST(OutgoingBody, RewritesLines) {
  struct Case {
    std::string text;
    std::string lines;
  } cases[] = {
      {std::string("\0", 1), ""},                        // the NUL alone: the empty line and the tail only
      {"one\rtwo\r", "one\r\ntwo\r\n"},
      {"last line without CR", "last line without CR\r\n"},  // carried over, not lost
      {"---\r--- x\r----\r---x\r -- -\r", "***\r\n*** x\r\n----\r\n---x\r\n -- -\r\n"},
      {std::string("a\rb\0ignored\r", 12), "a\r\nb\r\n"},  // the text ends at its NUL
  };
  for (const Case& c : cases) EXPECT_EQ(body(c.text), "\x01PID: x\r" + c.lines + tail) << c.text;
}

TEST(OutgoingBody, HighAsciiOnlyFilteredInTextLines) {
  std::vector<char> area(1000);
  OutgoingBody out(area.data(), area.size(), "T\xE9g", "1:2/3");
  out.appendKludge("\x01PID: \xE9\r");
  out.appendVelmorText("caf\xE9 \x80\xFF\r", 8, false);
  out.finish();
  EXPECT_EQ(std::string(area.data()), "\x01PID: \xE9\rcaf* **\r\n\r\n--- Harlow v11.0\r\n * Origin: T\xE9g (1:2/3)\r\n");
}

TEST(OutgoingBody, NeverWritesPastItsAreaAndCutsAtWholeLines) {
  std::string longLine(300, 'x');
  EXPECT_EQ(body(longLine + "\rnext\r"), "\x01PID: x\r" + std::string(253, 'x') + "\r\nnext\r\n" + tail);

  // Room for the kludge, the tail and two lines of "12345678\r\n": the third is dropped.
  size_t capacity = 8 + 2 * 10 + tail.size() + 1;
  std::string cut = body("12345678\r12345678\r12345678\r", true, capacity);
  EXPECT_EQ(cut, "\x01PID: x\r12345678\r\n12345678\r\n" + tail);
  EXPECT_LT(cut.size(), capacity);
}

}  // namespace
