/*
 * Builds stored headers in memory, converts them under one fixed configuration and inspects the
 * verdict and the record. Two helpers supply the defaults, and a test changes just the fields its
 * rule depends on. Between them the tests cover the cutting and casing of texts, the raw date
 * bytes, the status bits, and the sender and address rules that pass a message over.
 */
#include "import/header_conversion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Converted {
  bool taken;
  HeaderVerdict verdict;
  MessageHeaderRecord record;
};

// The system is 2:250/1 and its fake address 2:250/99, which the address cases below rely on. The
// braces on the result clear the record, as the conversion expects of its caller. The default text
// has no kludges.
Converted convert(const StoredMsgHeader& stored, const AreaLink& link, bool netmail, bool network,
                  const char* text = "Hi\r") {
  RunConfig config;
  config.address = {2, 250, 1, 0};
  config.fakeAddress = {2, 250, 99, 0};
  Converted result{};
  result.verdict = convertStoredHeader(stored, text, link, netmail, network, config, result.record);
  result.taken = result.verdict == HeaderVerdict::Taken;
  return result;
}

// The origin 250/7 is neither the system's own address nor the fake one, so a fake-address link
// refuses this header until a test changes the node. The date is copied as its 19 characters,
// without a NUL.
StoredMsgHeader storedFrom(const char* from) {
  StoredMsgHeader stored;
  stored.setFromUserName(from);
  stored.setToUserName("  joHN   smith ");
  stored.setSubject("re: THE meeting");
  std::memcpy(stored.dateTimeField(), "05 Jan 97  13:45:10", 19);
  stored.setOrigNet(250);
  stored.setOrigNode(7);
  return stored;
}

TEST(HeaderConversion, NamesSubjectDateAndStatusBits) {
  StoredMsgHeader stored = storedFrom("a b c d e f g h i j k l m n o p q r s");  // 37 characters: cut at 31
  stored.setAttribute(0x0101);
  Converted c = convert(stored, AreaLink{}, false, true);
  ASSERT_TRUE(c.taken);
  // Sixteen letters and the fifteen blanks between them make 31 characters, so P is the last
  // letter kept.
  EXPECT_EQ(c.record.fromName(), "A B C D E F G H I J K L M N O P");
  EXPECT_EQ(c.record.toName(), "John   Smith");
  EXPECT_EQ(c.record.subjectText(), "Re: The Meeting");
  EXPECT_EQ(c.record.dateText(), "01/05/97 13:45");
  EXPECT_EQ(c.record.statusBit(0), 1);
  EXPECT_EQ(c.record.statusBit(2), 1) << "Private attribute";
  EXPECT_EQ(c.record.statusBit(3), 0);
  EXPECT_EQ(c.record.fromNet(), 0) << "echomail carries no addresses";

  // The same header with the lowest attribute bit cleared and the network flag off: both status
  // bits must now be 0, which shows that they follow their inputs.
  stored.setAttribute(0x0100);
  c = convert(stored, AreaLink{}, false, false);
  EXPECT_EQ(c.record.statusBit(0), 0);
  EXPECT_EQ(c.record.statusBit(2), 0);
  EXPECT_EQ(convert(stored, AreaLink{}, true, false).record.statusBit(2), 1) << "netmail is always private";

  StoredMsgHeader longSubject = storedFrom("x");
  longSubject.setSubject(std::string(60, 'q'));
  EXPECT_EQ(convert(longSubject, AreaLink{}, false, true).record.subjectText().size(), 41u);
}

// The converted date goes into the record byte for byte, NULs inside it
// included; the bytes are written out by hand.
TEST(HeaderConversion, DateFieldKeepsAllFifteenBytes) {
  // The lengths given to the expected strings matter, since a string built from the bare literal
  // would end at its first NUL. With an empty date the month becomes two blanks and the day and
  // year NULs; with "05 Jan 9" only the second digit of the year is NUL.
  struct Case {
    std::string dateTime;  // zero-filled to 20 bytes
    std::string field;     // the record's 15 bytes
  } cases[] = {
      {"05 Jan 97  13:45:10", std::string("\x30\x31\x2f\x30\x35\x2f\x39\x37\x20\x31\x33\x3a\x34\x35\x00", 15)},
      {"", std::string("\x20\x20\x2f\x00\x00\x2f\x00\x00\x20\x00\x00\x00\x00\x00\x00", 15)},
      {"05 Jan 9", std::string("\x30\x31\x2f\x30\x35\x2f\x39\x00\x20\x00\x00\x00\x00\x00\x00", 15)},
  };
  for (const Case& c : cases) {
    StoredMsgHeader stored = storedFrom("x");
    // The helper has already stored a full date, whose tail would otherwise remain behind a
    // shorter one.
    std::memset(stored.dateTimeField(), 0, 20);
    std::memcpy(stored.dateTimeField(), c.dateTime.data(), c.dateTime.size());
    Converted converted = convert(stored, AreaLink{}, false, true);
    ASSERT_TRUE(converted.taken);
    // Taken from the record's raw bytes at full width, so that NULs and whatever follows them take
    // part in the comparison.
    std::string field(reinterpret_cast<const char*>(converted.record.bytes.data()) +
                          MessageHeaderRecord::dateTextOffset,
                      MessageHeaderRecord::dateTextWidth);
    EXPECT_EQ(field, c.field) << '"' << c.dateTime << '"';
  }
}

TEST(HeaderConversion, MailProgramsAndAddressRulesPassMessagesOver) {
  for (const char* from : {"Tosscan", "TOSSCAN 1.0", "confmail", "ARCMAIL"})
    EXPECT_EQ(convert(storedFrom(from), AreaLink{}, false, true).verdict, HeaderVerdict::MailerReport) << from;
  EXPECT_TRUE(convert(storedFrom("Toss Can"), AreaLink{}, false, true).taken);

  AreaLink fakeLink;
  fakeLink.viaFakeAddress = 1;
  StoredMsgHeader fromFake = storedFrom("Partner");
  // With net 250 from the helper this makes the sender 250/99, the fake address.
  fromFake.setOrigNode(99);
  Converted c = convert(fromFake, fakeLink, false, true);
  EXPECT_TRUE(c.taken);
  EXPECT_EQ(c.record.statusBit(2), 1) << "marked private";
  EXPECT_EQ(convert(storedFrom("Other"), fakeLink, false, true).verdict, HeaderVerdict::RefusedByAddress);
  // In a netmail conference the fake address is refused, so such a link imports nothing.
  EXPECT_EQ(convert(fromFake, fakeLink, true, true).verdict, HeaderVerdict::RefusedByAddress);

  StoredMsgHeader netmail = storedFrom("Sender");
  netmail.setDestNet(250);
  netmail.setDestNode(1);
  // The stored header says 250/7, but the kludges name 3:4/5 and point 6 as the sender, and the
  // checks expect the kludges to win.
  c = convert(netmail, AreaLink{}, true, true, "\x01INTL 2:250/1 3:4/5\r\x01" "FMPT 6\rHi\r");
  ASSERT_TRUE(c.taken);
  EXPECT_EQ(c.record.fromZone(), 3);
  EXPECT_EQ(c.record.fromNet(), 4);
  EXPECT_EQ(c.record.fromNode(), 5);
  EXPECT_EQ(c.record.fromPoint(), 6);
  EXPECT_EQ(c.record.toZone(), 2);
  EXPECT_EQ(c.record.toNode(), 1);
}

}  // namespace
