#include "fidomsg/date_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DateTime, WrittenFromVelmorDate) {
  struct Case {
    const char* dateText;
    std::string dateTime;
  } cases[] = {
      {"03/05/97 14:07", std::string("05 Mar 97  14:07:00\0", 20)},
      {"01/01/00 00:00", std::string("01 Jan 00  00:00:00\0", 20)},
      {"10/09/98 08:30", std::string("09 Oct 98  08:30:00\0", 20)},
      {"12/31/99 23:59", std::string("31 Dec 99  23:59:00\0", 20)},
      // A month pair outside 01 to 12 leaves its three bytes zero.
      {"13/05/97 14:07", std::string("05 \0\0\0 97  14:07:00\0", 20)},
      {"00/05/97 14:07", std::string("05 \0\0\0 97  14:07:00\0", 20)},
      {" 3/05/97 14:07", std::string("05 \0\0\0 97  14:07:00\0", 20)},
      // A text that ends early: nothing past its NUL is read.
      {"", std::string("\0\0 \0\0\0 \0\0  \0\0\0\0\0:00\0", 20)},
  };
  for (const Case& c : cases) {
    uint8_t out[20];
    buildDateTime(c.dateText, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 20), c.dateTime) << c.dateText;
  }
}

TEST(DateTime, ReadIntoVelmorDate) {
  struct Case {
    std::string dateTime;  // the 20 bytes, zero-filled
    std::string dateText;  // all 15 bytes
  } cases[] = {
      {"05 Jan 97  13:45:10", std::string("01/05/97 13:45\0", 15)},
      {"05 Mar 97  14:07:00", std::string("03/05/97 14:07\0", 15)},
      {" 5 Jan 97  09:30:00", std::string("01/05/97 09:30\0", 15)},  // day from 1: one digit
      {" 5  Jan 97 09:30", std::string("01/05/97 09:30\0", 15)},     // every field one further on
      {"31 dec 99  23:59:59", std::string("12/31/99 23:59\0", 15)},  // month in any letter case
      {"5 JAN 97 13:45", std::string("  /05/7  3:45\0\0", 15)},      // month looked for at 3: none
      {"05 Xyz 97  13:45:10", std::string("  /05/97 13:45\0", 15)},
      {std::string(20, 'X'), std::string("  /XX/XX XXXXX\0", 15)},   // no NUL anywhere
      {"", std::string("  /\0\0/\0\0 \0\0\0\0\0\0", 15)},             // copied as found
  };
  for (const Case& c : cases) {
    uint8_t dateTime[20] = {};
    std::memcpy(dateTime, c.dateTime.data(), c.dateTime.size());
    char dateText[15];
    dateTextFromDateTime(dateTime, dateText);
    EXPECT_EQ(std::string(dateText, 15), c.dateText) << c.dateTime;
  }
}

TEST(DateTime, WrittenFormReadsBackAsTheVelmorDate) {
  for (const char* dateText : {"03/05/97 14:07", "12/31/99 23:59", "07/04/01 00:00"}) {
    uint8_t dateTime[20];
    buildDateTime(dateText, dateTime);
    char back[15];
    dateTextFromDateTime(dateTime, back);
    EXPECT_STREQ(back, dateText);
  }
}

}  // namespace
