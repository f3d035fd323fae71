/*
 * Checks the exact bytes of the opt-in kludges, then the limits of BodyBuilder, which collects
 * text in a fixed area. The first test is a table of built and expected lines; the second fills
 * one small area step by step, so each append depends on those before it.
 */
#include "fidomsg/message_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "fidomsg/body_builder.h"

namespace {

TEST(MessageLines, KludgesOfTodaysNetworks) {
  // The expected CHRS lines are split after \x01 because the C that follows would be read as
  // another hex digit.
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

TEST(BodyBuilder, NeverWritesPastTheAreaAndReportsWhatDidNotFit) {
  char memory[16];
  // The area is only the first 8 bytes; the # signs behind it show a write past its end.
  std::fill(std::begin(memory), std::end(memory), '#');
  BodyBuilder body(memory, 8);  // 7 characters and the NUL
  EXPECT_TRUE(body.append("abc"));
  EXPECT_FALSE(body.append("defgh"));  // would need 9 bytes: nothing of it goes in
  EXPECT_TRUE(body.overflowed());
  EXPECT_EQ(std::string(memory), "abc");
  // The second argument is room to leave free: 3 characters held, 1 new, 4 kept and the NUL make
  // 9, one too many for 8. With 3 kept it fits exactly.
  EXPECT_FALSE(body.append("d", 4));   // room kept free for what must follow
  EXPECT_TRUE(body.append("d", 3));
  EXPECT_TRUE(body.append("efg"));     // exactly full
  EXPECT_EQ(body.room(), 0u);
  EXPECT_FALSE(body.append("h"));
  EXPECT_EQ(std::string(memory, 8), std::string("abcdefg\0", 8));
  EXPECT_EQ(std::string(memory + 8, 8), "########");
}

}  // namespace
