#include "fidomsg/message_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

TEST(MessageLines, KludgesForTheHeadersAddresses) {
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
    char area[128];
    BodyBuilder body(area, sizeof area);
    EXPECT_TRUE(appendKludgeLines(body, c.header));
    EXPECT_EQ(std::string(area), c.expected);
  }
}

TEST(MessageLines, KludgesOfTodaysNetworks) {
  struct Case {
    std::string built;
    const char* expected;
  } cases[] = {
      {msgidKludge(1, 234, 5, 0, 0x0000abcd), "\x01MSGID: 1:234/5 0000abcd\r"},
      {msgidKludge(2, 250, 1, 3, 0xFEDCBA98), "\x01MSGID: 2:250/1.3 fedcba98\r"},
      {msgidKludge(1, 234, 5, 0, 0), "\x01MSGID: 1:234/5 00000000\r"},
      {tzutcKludge(0), "\x01TZUTC: 0000\r"},
      {tzutcKludge(60), "\x01TZUTC: 0100\r"},
      {tzutcKludge(120), "\x01TZUTC: 0200\r"},
      {tzutcKludge(-300), "\x01TZUTC: -0500\r"},
      {tzutcKludge(-210), "\x01TZUTC: -0330\r"},
      {tzutcKludge(345), "\x01TZUTC: 0545\r"},
      {tzutcKludge(14 * 60), "\x01TZUTC: 1400\r"},
      {tzutcKludge(-12 * 60), "\x01TZUTC: -1200\r"},
      {chrsKludge(true), "\x01" "CHRS: CP437 2\r"},
      {chrsKludge(false), "\x01" "CHRS: ASCII 1\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(MessageLines, TearAndOriginLines) {
  char area[128];
  BodyBuilder body(area, sizeof area);
  EXPECT_TRUE(body.append("Hi\r\n"));
  EXPECT_TRUE(appendTearAndOrigin(body, "Velmor 100% BBS", "2:250/1"));
  EXPECT_EQ(std::string(area), "Hi\r\n\r\n--- Harlow v11.0\r\n * Origin: Velmor 100% BBS (2:250/1)\r\n");
}

TEST(BodyBuilder, NeverWritesPastTheAreaAndReportsWhatDidNotFit) {
  char memory[16];
  std::fill(std::begin(memory), std::end(memory), '#');
  BodyBuilder body(memory, 8);  // 7 characters and the NUL
  EXPECT_TRUE(body.append("abc"));
  EXPECT_FALSE(body.append("defgh"));  // would need 9 bytes: nothing of it goes in
  EXPECT_TRUE(body.overflowed());
  EXPECT_EQ(std::string(memory), "abc");
  EXPECT_FALSE(body.append("d", 4));   // room kept free for what must follow
  EXPECT_TRUE(body.append("d", 3));
  EXPECT_TRUE(body.append("efg"));     // exactly full
  EXPECT_EQ(body.room(), 0u);
  EXPECT_FALSE(body.append("h"));
  EXPECT_EQ(std::string(memory, 8), std::string("abcdefg\0", 8));
  EXPECT_EQ(std::string(memory + 8, 8), "########");

  char small[64];
  BodyBuilder tight(small, 40);
  EXPECT_FALSE(appendTearAndOrigin(tight, "A tagline", "1:2/3"));  // 50 bytes: none of them
  EXPECT_EQ(std::string(small), "");
}

}  // namespace
