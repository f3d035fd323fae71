/*
 * Holds the stored message header to its byte layout in both directions. One test fills a header
 * through the setters and compares all 190 bytes with a string built by hand; the other copies raw
 * bytes in, as from a foreign file, and reads them through the getters. Because whole headers are
 * compared, a value at a wrong offset or a write into a neighbouring field shows up.
 */
#include "fidomsg/stored_message.h"

#include <gtest/gtest.h>

#include <string>

#include "fidomsg/date_time.h"

namespace {

std::string headerBytes(const StoredMsgHeader& header) {
  return std::string(reinterpret_cast<const char*>(header.bytes.data()), header.bytes.size());
}

TEST(StoredMsgHeader, WritesEveryFieldAtItsOffsetLittleEndian) {
  StoredMsgHeader header;
  // Set before the subject, so that a subject running past its 72 bytes would damage the date and
  // be noticed.
  buildDateTime("03/05/97 14:07", header.dateTimeField());
  header.setFromUserName("From");
  header.setToUserName(std::string(60, 't'));   // a Velmor name of 60: cut to 35 and a NUL
  header.setSubject(std::string(100, 's'));     // cut to 71 and a NUL, DateTime untouched
  // The numbers differ in both bytes, so swapped fields or a wrong byte order can't go unnoticed.
  header.setTimesRead(0x0102);
  header.setDestNode(0x0304);
  header.setOrigNode(0x0506);
  header.setCost(0x0708);
  header.setOrigNet(0x090A);
  header.setDestNet(0x0B0C);
  header.setDestZone(0x0D0E);
  header.setOrigZone(0x0F10);
  header.setDestPoint(0x1112);
  // A negative value is stored as two's complement: -2 becomes FE FF.
  header.setOrigPoint(-2);
  header.setReplyTo(0x1314);
  // 0x0100, 0x0080 and 0x0001 together make 0x0181, stored as 81 01.
  header.setAttribute(static_cast<int16_t>(attributeLocal | attributeKillSent | attributePrivate));
  header.setNextReply(0x1516);

  // Starts as zeros, so the NUL after each cut name and the subject (bytes 71 and 143) is checked
  // too.
  std::string expected(190, '\0');
  struct Piece {
    size_t offset;
    std::string bytes;
  } pieces[] = {
      {0, "From"},
      {36, std::string(35, 't')},
      {72, std::string(71, 's')},
      {144, "05 Mar 97  14:07:00"},
      {164, std::string("\x02\x01\x04\x03\x06\x05\x08\x07\x0A\x09\x0C\x0B\x0E\x0D"
                        "\x10\x0F\x12\x11\xFE\xFF\x14\x13\x81\x01\x16\x15",
                        26)},
  };
  // Each piece replaces as many bytes as it has, so the length stays 190. The last, 13 numbers of
  // 2 bytes from offset 164, ends exactly there.
  for (const Piece& piece : pieces) expected.replace(piece.offset, piece.bytes.size(), piece.bytes);
  EXPECT_EQ(headerBytes(header), expected);
}

TEST(StoredMsgHeader, ReadsAnotherProgramsBytesWithinEachField) {
  StoredMsgHeader header;
  std::string bytes(190, '\0');
  bytes.replace(0, 36, std::string(36, 'A'));  // no NUL: the field ends at its width
  bytes.replace(36, 4, "Bob\0", 4);
  bytes.replace(166, 2, "\xFF\xFF", 2);        // destNode -1
  bytes.replace(172, 2, "\x00\x80", 2);        // origNet -32768
  bytes.replace(186, 2, "\x01\x01", 2);        // Private and Local
  // Copied past the setters, which would cut the name to 35 characters and add the NUL this case
  // must do without.
  std::copy(bytes.begin(), bytes.end(), header.bytes.begin());

  EXPECT_EQ(header.fromUserName(), std::string(36, 'A'));
  EXPECT_EQ(header.toUserName(), "Bob");
  EXPECT_EQ(header.destNode(), -1);
  EXPECT_EQ(header.origNet(), -32768);
  EXPECT_TRUE(header.hasAttribute(attributePrivate));
  EXPECT_TRUE(header.hasAttribute(attributeLocal));
  EXPECT_FALSE(header.hasAttribute(attributeCrash));
}

}  // namespace
