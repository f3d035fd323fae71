/*
 * Pins the record layouts byte by byte. Raw bytes are placed at literal offsets and read through
 * the accessors, or set through the accessors and compared as raw bytes, so a shifted offset, a
 * wrong width or a wrong byte order fails. The offsets are written as numbers and not taken from
 * the record classes, since a test using those constants would move along with a mistake in them.
 */
#include "bbsdata/velmor_records.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

template <class Record>
void putBytes(Record& record, size_t offset, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) record.bytes[offset++] = byte;
}

template <class Record>
std::vector<uint8_t> bytesAt(const Record& record, size_t offset, size_t length) {
  return std::vector<uint8_t>(record.bytes.begin() + offset, record.bytes.begin() + offset + length);
}

TEST(VelmorRecords, HeaderFieldsSitAtTheirOffsetsLittleEndian) {
  MessageHeaderRecord header;
  putBytes(header, 0, {'A', 'l', 'i', 0});
  putBytes(header, 61, {'B', 'o', 0});
  putBytes(header, 122, {'S', 0});
  putBytes(header, 264, {'0', '1', '/', '0', '2', '/', '9', '3', ' ', '1', '2', ':', '3', '4', 0});
  // Low byte first: 0x18, 0x01 is 0x0118, or 280, and 0xFF, 0xFF is -1 because the fields are
  // signed.
  putBytes(header, 279, {0x02, 0x00, 0x18, 0x01, 0xFF, 0xFF, 0x05, 0x00});  // from 2:280/-1.5
  putBytes(header, 287, {0x01, 0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0x00});  // to 1:-32768/7.0
  putBytes(header, 295, {0x78, 0x56, 0x34, 0x12});
  putBytes(header, 299, {0x07, 0x00, 0x00, 0x00});
  putBytes(header, 303, {0xFE, 0xFF, 0xFF, 0xFF});
  putBytes(header, 319, {0x85, 0x01});

  EXPECT_EQ(header.fromName(), "Ali");
  EXPECT_EQ(header.toName(), "Bo");
  EXPECT_EQ(header.subjectText(), "S");
  EXPECT_EQ(header.dateText(), "01/02/93 12:34");
  EXPECT_EQ(header.fromZone(), 2);
  EXPECT_EQ(header.fromNet(), 280);
  EXPECT_EQ(header.fromNode(), -1);
  EXPECT_EQ(header.fromPoint(), 5);
  EXPECT_EQ(header.toZone(), 1);
  EXPECT_EQ(header.toNet(), -32768);
  EXPECT_EQ(header.toNode(), 7);
  EXPECT_EQ(header.toPoint(), 0);
  EXPECT_EQ(header.textOffset(), 0x12345678);
  EXPECT_EQ(header.textLength(), 7);
  EXPECT_EQ(header.msgNumber(), -2);
  // 0x85: bits 0, 2 and 7; 0x01 in the next byte: bit 8.
  for (int bit : {0, 2, 7, 8}) EXPECT_EQ(header.statusBit(bit), 1) << bit;
  for (int bit : {1, 3, 4, 5, 6, 9}) EXPECT_EQ(header.statusBit(bit), 0) << bit;
}

TEST(VelmorRecords, HeaderSettersWriteTheBytesVelmorReads) {
  MessageHeaderRecord header;
  header.setAuxNumber(0x01020304);
  // Too large for a signed 16-bit field, so the two zero bytes expected after 0x5F, 0xE8 show that
  // all 32 bits are stored.
  header.setFromHash(59487);  // 0x0000E85F
  header.setToHash(-1);
  header.setFromPoint(-2);
  header.setStatusBit(3, 1);
  // Bit 12 lies in the second flag byte, 320, as its bit 4, which gives the 0x10 expected below.
  header.setStatusBit(12, 7);  // any non-zero value sets
  header.setAuxText("x");
  // Twelve bytes from 307 span three adjacent fields: auxNumber at 307, fromHash at 311 and toHash
  // at 315.
  EXPECT_EQ(bytesAt(header, 307, 12),
            (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0x5F, 0xE8, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bytesAt(header, 285, 2), (std::vector<uint8_t>{0xFE, 0xFF}));
  EXPECT_EQ(bytesAt(header, 319, 2), (std::vector<uint8_t>{0x08, 0x10}));
  EXPECT_EQ(bytesAt(header, 183, 2), (std::vector<uint8_t>{'x', 0}));
  header.setStatusBit(3, 0);
  EXPECT_EQ(header.bytes[319], 0x00);
}

TEST(VelmorRecords, TextsAreCutToTheirFieldAndReadNoFurther) {
  MessageHeaderRecord header;
  // A non-zero filler makes both the terminating NUL and any write past the field visible.
  header.bytes.fill('Z');
  header.setFromName(std::string(70, 'n'));  // 60 characters and the NUL
  EXPECT_EQ(header.fromName(), std::string(60, 'n'));
  EXPECT_EQ(header.bytes[60], 0);
  EXPECT_EQ(header.bytes[61], 'Z');  // toName untouched

  // A field without a NUL (written by another program) reads as its whole width.
  ConferenceRecord conference;
  // Byte 47, just past the name, is 'C' too, so a read that ran on would return more than 47
  // characters.
  conference.bytes.fill('C');
  EXPECT_EQ(conference.confName(), std::string(47, 'C'));
}

TEST(VelmorRecords, ConferenceSystemUserAndIndexFields) {
  ConferenceRecord conference;
  putBytes(conference, 0, {'E', 'c', 'h', 'o', 0});
  putBytes(conference, 47, {0x29, 0x00, 0x00, 0x00});
  putBytes(conference, 53, {0x05});
  EXPECT_EQ(conference.confName(), "Echo");
  EXPECT_EQ(conference.highestMsgNumber(), 41);
  EXPECT_EQ(conference.networkFlag(), 1);
  EXPECT_EQ(conference.netmailFlag(), 1);
  conference.bytes[53] = 0xFA;  // every bit but 0 and 2
  EXPECT_EQ(conference.networkFlag(), 0);
  EXPECT_EQ(conference.netmailFlag(), 0);

  SystemRecord system;
  putBytes(system, 122, {'S', 'y', 's', 0});
  // 0xFF, 0x7F is 0x7FFF, the largest signed 16-bit value; the waiting count below covers the
  // smallest.
  putBytes(system, 1431, {0xFF, 0x7F});
  EXPECT_EQ(system.sysopName(), "Sys");
  EXPECT_EQ(system.postedCount(), 32767);

  UserRecord user;
  // 0x10, 0x27 is 0x2710, or 10000.
  putBytes(user, 448, {0x10, 0x27, 0x00, 0x00});
  EXPECT_EQ(user.messagesPosted(), 10000);

  UserIndexRecord entry;
  // A new record has a zero first name byte, and that byte alone decides whether a slot is free.
  EXPECT_TRUE(entry.isFree());
  putBytes(entry, 0, {'J', 'o', 0});
  // 0x0103 is 259; a read of the low byte alone would give 3.
  putBytes(entry, 61, {0x03, 0x01});
  EXPECT_FALSE(entry.isFree());
  EXPECT_EQ(entry.indexName(), "Jo");
  EXPECT_EQ(entry.userNumber(), 259);

  UserConferenceRecord counters;
  putBytes(counters, 8, {0x00, 0x80});
  EXPECT_EQ(counters.waitingCount(), -32768);
}

}  // namespace
