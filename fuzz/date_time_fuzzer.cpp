// Both date conversions on any bytes: the stored DateTime from the network
// into dateText, and a 15-byte dateText field into a DateTime. Well-formed
// dates make the round trip unchanged.

#include <cstdint>
#include <cstring>
#include <memory>

#include "fidomsg/date_time.h"
#include "fuzz_check.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "MM/DD/YY HH:MM" with digits and a month from 01 to 12.
bool wellFormedDateText(const char* t) {
  for (int i : {0, 1, 3, 4, 6, 7, 9, 10, 12, 13})
    if (!isDigit(t[i])) return false;
  int month = (t[0] - '0') * 10 + (t[1] - '0');
  return month >= 1 && month <= 12 && t[2] == '/' && t[5] == '/' && t[8] == ' ' && t[11] == ':' && t[14] == '\0';
}

void checkDateText(const char* dateText) {
  FUZZ_CHECK(dateText[14] == '\0');
  FUZZ_CHECK(dateText[2] == '/' && dateText[5] == '/' && dateText[8] == ' ');
  bool blankMonth = dateText[0] == ' ' && dateText[1] == ' ';
  bool numberedMonth = (dateText[0] == '0' && dateText[1] >= '1' && dateText[1] <= '9') ||
                       (dateText[0] == '1' && dateText[1] >= '0' && dateText[1] <= '2');
  FUZZ_CHECK(blankMonth || numberedMonth);
}

void checkDateTime(const uint8_t* dateTime) {
  FUZZ_CHECK(dateTime[2] == ' ' && dateTime[6] == ' ' && dateTime[9] == ' ' && dateTime[10] == ' ');
  FUZZ_CHECK(std::memcmp(dateTime + 16, ":00", 3) == 0 && dateTime[19] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  // Exact-size buffers: the conversions may touch no byte beyond them.
  std::unique_ptr<uint8_t[]> stored(new uint8_t[20]);
  std::memcpy(stored.get(), data, 20);
  std::unique_ptr<char[]> dateText(new char[15]);
  dateTextFromDateTime(stored.get(), dateText.get());
  checkDateText(dateText.get());

  // The same bytes as a Velmor dateText field, which another program may
  // have left without its NUL.
  std::unique_ptr<char[]> field(new char[15]);
  std::memcpy(field.get(), data, 15);
  std::unique_ptr<uint8_t[]> dateTime(new uint8_t[20]);
  buildDateTime(field.get(), dateTime.get());
  checkDateTime(dateTime.get());

  if (wellFormedDateText(field.get())) {
    std::unique_ptr<char[]> back(new char[15]);
    dateTextFromDateTime(dateTime.get(), back.get());
    FUZZ_CHECK(std::memcmp(back.get(), field.get(), 15) == 0);
  }
  return 0;
}
