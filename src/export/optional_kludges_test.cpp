/*
 * Checks the offset worked out for a message's date and the kludge lines appended to an outgoing
 * body. The date tests set a time zone and compare minutes east of UTC. The last test builds a
 * fresh body and serial store for each combination of switches, while the header and directory
 * stay the same, so a serial reserved by one call can be found again by a later one.
 */
#include "export/optional_kludges.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "export/msgid_store.h"
#include "test_support.h"

namespace {

using testing_support::ZoneSetting;

TEST(Tzutc, OffsetAtTheMessagesOwnDate) {
  struct Case {
    const char* zone;
    const char* dateText;
    int offset;
  } cases[] = {
      // A zone with daylight saving, by its rule and from the zone database.
      {"CET-1CEST,M3.5.0,M10.5.0/3", "01/15/24 12:00", 60},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "07/15/24 12:00", 120},
      {"Europe/Berlin", "01/15/97 12:00", 60},
      {"Europe/Berlin", "07/15/97 12:00", 120},
      {"Europe/Berlin", "03/31/24 01:59", 60},   // the last minute of winter time
      {"Europe/Berlin", "03/31/24 03:00", 120},  // the first of summer time
      {"America/New_York", "12/24/99 18:30", -300},
      {"America/New_York", "06/01/05 08:00", -240},
      {"America/St_Johns", "01/01/24 00:00", -210},
      {"Asia/Kathmandu", "06/01/24 00:00", 345},
      {"UTC", "01/15/24 12:00", 0},
      {"UTC", "07/15/24 12:00", 0},
  };
  for (const Case& c : cases) {
    ZoneSetting zone(c.zone);
    EXPECT_EQ(utcOffsetForVelmorDate(c.dateText), c.offset) << c.zone << " " << c.dateText;
  }
}

TEST(Tzutc, AnUnreadableDateTakesTheOffsetInForceNow) {
  ZoneSetting zone("UTC");
  // Each date fails a different check: empty, month 13, too short at 11 characters, letters where
  // digits belong, hour 25.
  for (const char* date : {"", "13/01/24 12:00", "1/5/97 9:30", "ab/cd/ef gh:ij", "01/15/24 25:00"})
    EXPECT_EQ(utcOffsetForVelmorDate(date), 0) << date;
  // POSIX zone strings count west as positive, so -3 means three hours east, 180 minutes. A
  // nonzero result also tells the fallback apart from a plain 0.
  ZoneSetting fixed("XXX-3");  // no daylight saving: the same offset all year
  EXPECT_EQ(utcOffsetForVelmorDate("99/99/99 99:99"), 180);
}

TEST(OptionalKludges, LinesAfterPidAndOnlyWhenSwitchedOn) {
  testing_support::TempDir dir;
  ZoneSetting zone("CET-1CEST,M3.5.0,M10.5.0/3");
  MessageHeaderRecord header;
  header.setDateText("07/04/24 09:15");
  header.storeInt32(MessageHeaderRecord::msgNumberOffset, 7);
  auto kludges = [&](bool msgid, bool tzutc, bool charset, const char* address, int16_t highAscii) {
    RunConfig config;
    config.addressText = address;
    config.address = parseFidoAddress(address, AddressKind::Address);
    config.msgid = msgid;
    config.tzutc = tzutc;
    config.charset = charset;
    AreaLink link{3, highAscii != 0, false, "ECHO"};
    std::vector<char> area(1000);
    OutgoingBody body(area.data(), area.size(), "T", address);
    body.appendKludge("\x01PID: x\r");
    MsgidSerials serials;
    appendOptionalKludges(body, link, config, header, serials);
    // finish is not called, so the text holds no tear or origin line.
    return std::string(area.data(), body.length());
  };
  EXPECT_EQ(kludges(false, false, false, "1:234/5", 1), "\x01PID: x\r");
  std::string all = kludges(true, true, true, "2:250/1.3", 1);
  ASSERT_EQ(all.size(), 8u + 27 + 13 + 15) << all;
  // The serial starts at 26: 8 bytes of PID line, 8 of "\x01MSGID: ", 9 of address and a blank.
  std::string serial = all.substr(26, 8);
  EXPECT_EQ(serial.find_first_not_of("0123456789abcdef"), std::string::npos) << serial;
  EXPECT_EQ(all, "\x01PID: x\r\x01MSGID: 2:250/1.3 " + serial + "\r\x01TZUTC: 0200\r\x01" "CHRS: CP437 2\r");
  EXPECT_EQ(kludges(false, true, false, "1:234/5", 0), "\x01PID: x\r\x01TZUTC: 0200\r");
  EXPECT_EQ(kludges(false, false, true, "1:234/5", 0), "\x01PID: x\r\x01" "CHRS: ASCII 1\r");
  // The address is not part of the fingerprint, so conference 3, message 7 still matches its
  // stored record.
  EXPECT_EQ(kludges(true, false, false, "1:234/5", 0), "\x01PID: x\r\x01MSGID: 1:234/5 " + serial + "\r")
      << "the same message keeps its serial";
}

}  // namespace
