/*
 * Holds the checksum to fixed values, then runs it after stripControlLines, the pairing that lets
 * a message be recognised after other systems have added their lines.
 */
#include "fidomsg/crc32_text.h"

#include <gtest/gtest.h>

#include <string>

#include "fidomsg/control_lines.h"

namespace {

TEST(Crc32Text, KnownValues) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  // The bytes from 0x80 up would expose a table lookup that uses a signed char as its index.
  const Case cases[] = {
      {"", 0u},  // an empty text: found while unused slots exist
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"Hello, world\r\n", 0x4264CCB6u},
      {std::string(1000, '\xE9'), 0xDDE7B8A9u},
      {"\x01\x7F\x80\xFF tail", 0x746286AAu},
  };
  for (const Case& c : cases) EXPECT_EQ(crc32Text(c.text.c_str()), c.crc) << c.text.substr(0, 20);
}

TEST(Crc32Text, EndsAtTheNul) {
  const char text[] = "123456789\0tail";
  EXPECT_EQ(crc32Text(text), 0xCBF43926u);
}

TEST(Crc32Text, SameValueWhateverKludgeAndSeenByLinesWereAdded) {
  std::string written = "\x01INTL 0:250/1 0:250/1\r\x01PID: Harlow v11.0\rHello\r\n\r\n--- Harlow v11.0\r\n";
  std::string tossed = "\x01MSGID: 2:250/9 1\r\x01PID: Other\rHello\r\n\r\n--- Harlow v11.0\r\n"
                       "SEEN-BY: 250/1 9\r\n\x01PATH: 250/9\r\n\r\n\r\n";
  // Both texts come down to the same Hello, blank line and tear line; the surplus CR LF pairs
  // after PATH go too.
  stripControlLines(written.data());
  stripControlLines(tossed.data());
  EXPECT_EQ(crc32Text(written.c_str()), crc32Text(tossed.c_str()));
}

}  // namespace
