/*
 * Pins the exact bytes of an outgoing message text: kludges first, then the rewritten lines, then
 * the tail that finish() adds. Each test owns the area as a vector, which must outlive the builder
 * because only its pointer is handed over. Whole texts are compared, so a wrong line end fails as
 * surely as a wrong word.
 */
#include "export/outgoing_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts with the CR LF that sets it off from the text; 44 bytes in all with this tagline and
// address.
const std::string tail = "\r\n--- Harlow v11.0\r\n * Origin: Tag (1:2/3)\r\n";

std::string body(const std::string& velmorText, bool highAscii = true, size_t capacity = 64000) {
  std::vector<char> area(capacity);
  OutgoingBody out(area.data(), capacity, "Tag", "1:2/3");
  out.appendKludge("\x01PID: x\r");
  out.appendVelmorText(velmorText.data(), velmorText.size(), highAscii);
  out.finish();
  // Reading stops at the first NUL, so one that slipped into the middle of the text would make the
  // two lengths differ.
  EXPECT_EQ(std::string(area.data()).size(), out.length());
  return std::string(area.data(), out.length());
}

// Three dashes become asterisks only when the line ends there or a blank follows; four dashes, or
// a letter right after them, stay.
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
  // The three bytes above 0x7F turn into asterisks, while the same 0xE9 in the kludge and the
  // tagline must come through unchanged.
  out.appendVelmorText("caf\xE9 \x80\xFF\r", 8, false);
  out.finish();
  EXPECT_EQ(std::string(area.data()), "\x01PID: \xE9\rcaf* **\r\n\r\n--- Harlow v11.0\r\n * Origin: T\xE9g (1:2/3)\r\n");
}

TEST(OutgoingBody, NeverWritesPastItsAreaAndCutsAtWholeLines) {
  std::string longLine(300, 'x');
  // The 47 characters past the limit are dropped, not carried over into a line of their own.
  EXPECT_EQ(body(longLine + "\rnext\r"), "\x01PID: x\r" + std::string(253, 'x') + "\r\nnext\r\n" + tail);

  // Room for the kludge, the tail and two lines of "12345678\r\n": the third is dropped.
  size_t capacity = 8 + 2 * 10 + tail.size() + 1;
  // The kludge and two lines take 28 of the 73 bytes; less the NUL, 44 are left, exactly the tail,
  // so a third line finds no room.
  std::string cut = body("12345678\r12345678\r12345678\r", true, capacity);
  EXPECT_EQ(cut, "\x01PID: x\r12345678\r\n12345678\r\n" + tail);
  EXPECT_LT(cut.size(), capacity);
}

// Destination before origin, the order in which INTL prints them.
StoredMsgHeader addressed(int16_t destZone, int16_t destNet, int16_t destNode, int16_t destPoint, int16_t origZone,
                          int16_t origNet, int16_t origNode, int16_t origPoint) {
  StoredMsgHeader header;
  header.setDestZone(destZone);
  header.setDestNet(destNet);
  header.setDestNode(destNode);
  header.setDestPoint(destPoint);
  header.setOrigZone(origZone);
  header.setOrigNet(origNet);
  header.setOrigNode(origNode);
  header.setOrigPoint(origPoint);
  return header;
}

TEST(OutgoingBody, KludgesForTheHeadersAddresses) {
  // The literals are split before FMPT because F is a hex digit and would be read as part of the
  // \x01 escape.
  struct Case {
    StoredMsgHeader header;
    const char* expected;
  } cases[] = {
      // An ordinary conference: zones 0 and no points, INTL all the same.
      {addressed(0, 250, 1, 0, 0, 250, 1, 0), "\x01INTL 0:250/1 0:250/1\r\x01PID: Harlow v11.0\r"},
      {addressed(2, 250, 10, 3, 1, 100, 7, 0), "\x01INTL 2:250/10 1:100/7\r\x01TOPT 3\r\x01PID: Harlow v11.0\r"},
      {addressed(2, 250, 10, 0, 1, 100, 7, 12),
       "\x01INTL 2:250/10 1:100/7\r\x01" "FMPT 12\r\x01PID: Harlow v11.0\r"},
      {addressed(-1, 32767, -32768, 5, 3, 0, 0, -4),
       "\x01INTL -1:32767/-32768 3:0/0\r\x01TOPT 5\r\x01" "FMPT -4\r\x01PID: Harlow v11.0\r"},
  };
  for (const Case& c : cases) {
    std::vector<char> area(1000);
    OutgoingBody out(area.data(), area.size(), "Tag", "1:2/3");
    // Without finish() the text ends after PID, so length() counts the kludges alone.
    out.appendHeaderKludges(c.header);
    EXPECT_EQ(std::string(area.data(), out.length()), c.expected);
  }
}

TEST(OutgoingBody, TearAndOriginLinesAsConfigured) {
  std::vector<char> area(1000);
  OutgoingBody out(area.data(), area.size(), "Velmor 100% BBS", "2:250/1");
  out.appendVelmorText("Hi\r", 3, true);
  out.finish();
  EXPECT_EQ(std::string(area.data()), "Hi\r\n\r\n--- Harlow v11.0\r\n * Origin: Velmor 100% BBS (2:250/1)\r\n");
}

}  // namespace
