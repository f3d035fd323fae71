#include "fidomsg/date_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string dateTimeBytes(const char* dateText) {
  uint8_t out[20];
  buildDateTime(dateText, out);
  return std::string(reinterpret_cast<char*>(out), 20);
}

TEST(DateTime, WrittenFromVelmorDate) {
  EXPECT_EQ(dateTimeBytes("03/05/97 14:07"), std::string("05 Mar 97  14:07:00\0", 20));
  EXPECT_EQ(dateTimeBytes("12/31/99 23:59"), std::string("31 Dec 99  23:59:00\0", 20));
  // A month pair outside 01 to 12 leaves its three bytes zero.
  EXPECT_EQ(dateTimeBytes("13/05/97 14:07"), std::string("05 \0\0\0 97  14:07:00\0", 20));
  EXPECT_EQ(dateTimeBytes("00/05/97 14:07"), std::string("05 \0\0\0 97  14:07:00\0", 20));
}

TEST(DateTime, ReadIntoVelmorDate) {
  struct Case {
    const char* dateTime;
    const char* dateText;
  } cases[] = {
      {"05 Jan 97  13:45:10", "01/05/97 13:45"},
      {"05 Mar 97  14:07:00", "03/05/97 14:07"},
      {" 5 Jan 97  09:30:00", "01/05/97 09:30"},  // blanks shift each field by one
      {"31 dec 99  23:59:59", "12/31/99 23:59"},  // month in any letter case
      {"5 JAN 97 13:45", "  /05/7  3:45"},        // month looked for at 3: not found
      {"05 Xyz 97  13:45:10", "  /05/97 13:45"},
  };
  for (const Case& c : cases) {
    uint8_t dateTime[20] = {};
    std::memcpy(dateTime, c.dateTime, std::strlen(c.dateTime));
    char dateText[15];
    dateTextFromDateTime(dateTime, dateText);
    EXPECT_STREQ(dateText, c.dateText) << c.dateTime;
  }
}

}  // namespace
