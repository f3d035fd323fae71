#include "platform/local_time.h"

#include <time.h>

namespace platform {


std::optional<int> utcOffsetAt(int64_t secondsSince1970) {
  // localtime_r, unlike localtime, need not look at TZ again: tzset makes a
  // zone set by the caller since the last call count.
  ::tzset();
  time_t moment = static_cast<time_t>(secondsSince1970);
  struct tm local {};
  if (::localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return static_cast<int>(local.tm_gmtoff / 60);
}

std::optional<int> utcOffsetAtLocalTime(int year, int month, int day, int hour, int minute) {
  ::tzset();
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;  // let the zone's rules say whether summer time is in force
  local.tm_wday = -1;   // left alone by a failing mktime
  time_t moment = ::mktime(&local);
  // -1 is also one second before 1970, which mktime does fill in.
  if (moment == static_cast<time_t>(-1) && local.tm_wday < 0) return std::nullopt;
  return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace platform
