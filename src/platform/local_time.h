// The host's clock and local time zone, through the C library: the zone is
// the one TZ names, or the system's, with its daylight-saving rules from the
// zone database.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Minutes east of UTC of the local zone at a local date and time (year in
// full, month 1 to 12). A time that a clock change skips or repeats takes
// the C library's choice. Empty when the C library cannot place the date.
std::optional<int> utcOffsetAtLocalTime(int year, int month, int day, int hour, int minute);

// The same for the moment given in seconds since 1970 UTC.
std::optional<int> utcOffsetAt(int64_t secondsSince1970);

}  // namespace platform
