#include "fidomsg/date_time.h"

#include <cstring>

#include "base/ascii.h"

namespace {

// Characters, not pointers: the tables need no relocation and lie in
// read-only data.
constexpr char monthNames[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr char upperMonthNames[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};


}  // namespace

void buildDateTime(const char* dateText, uint8_t dateTime[20]) {
  // dateText is a 15-byte field; bytes after an early NUL are read as zeros,
  // and nothing past its 14 characters is read.
  char in[15] = {};
  std::strncpy(in, dateText, 14);
  std::memset(dateTime, 0, 20);
  dateTime[0] = static_cast<uint8_t>(in[3]);
  dateTime[1] = static_cast<uint8_t>(in[4]);
  dateTime[2] = ' ';
  // Only "01" to "12" name a month; any other pair leaves three zero bytes.
  if (in[0] >= '0' && in[0] <= '1' && in[1] >= '0' && in[1] <= '9') {
    int month = (in[0] - '0') * 10 + (in[1] - '0');
    if (month >= 1 && month <= 12) std::memcpy(dateTime + 3, monthNames[month - 1], 3);
  }
  dateTime[6] = ' ';
  dateTime[7] = static_cast<uint8_t>(in[6]);
  dateTime[8] = static_cast<uint8_t>(in[7]);
  dateTime[9] = ' ';
  dateTime[10] = ' ';
  std::memcpy(dateTime + 11, in + 9, 5);
  std::memcpy(dateTime + 16, ":00", 3);
  dateTime[19] = 0;
}

void dateTextFromDateTime(const uint8_t dateTime[20], char dateText[15]) {
  // Every position looked at is below 16, so the 20 bytes are never left.
  const char* raw = reinterpret_cast<const char*>(dateTime);
  char work[21];
  for (int i = 0; i < 20; ++i) work[i] = asciiUpper(raw[i]);
  work[20] = '\0';
  std::memset(dateText, ' ', 14);
  dateText[14] = '\0';

  const char* month = work + (work[3] == ' ' ? 4 : 3);
  for (int m = 0; m < 12; ++m) {
    if (std::memcmp(month, upperMonthNames[m], 3) == 0) {
      dateText[0] = static_cast<char>('0' + (m + 1) / 10);
      dateText[1] = static_cast<char>('0' + (m + 1) % 10);
    }
  }
  dateText[2] = '/';
  // The other fields are copied from the DateTime as they stand, whatever
  // they hold; only the month is compared in upper case.
  const char* day = raw + (raw[0] == ' ' ? 1 : 0);
  dateText[3] = day[0];
  dateText[4] = day[1];
  if (dateText[4] == ' ') {  // a one-digit day
    dateText[4] = dateText[3];
    dateText[3] = '0';
  }
  dateText[5] = '/';
  const char* year = raw + (raw[7] == ' ' ? 8 : 7);
  dateText[6] = year[0];
  dateText[7] = year[1];
  const char* time = raw + (raw[10] == ' ' ? 11 : 10);
  std::memcpy(dateText + 9, time, 5);
  dateText[14] = '\0';
}
