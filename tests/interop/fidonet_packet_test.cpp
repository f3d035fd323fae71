/*
 * Checks the packet writer and reader against a packet laid out by hand as bytes, so that neither
 * is tested only against the other. The header and message strings and samplePacket describe the
 * same packet, once as bytes and once through the structs, and must be changed together. The
 * writer must turn the struct into those bytes, and the reader must take them back or refuse
 * damaged copies. The last tests cover the netmail control lines and the address and line helpers.
 */
#include "fixture/fidonet_packet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

namespace testing_support {
namespace {

using namespace std::string_literals;

// "06 00 'AB' 00" -> bytes: hex pairs, and quoted text taken as it is.
std::string bytesOf(std::string_view layout) {
  // "06 00 'AB' 00" gives the five bytes 06 00 41 42 00. Hex digits must come in pairs, and every
  // opening quote needs a closing one.
  std::string out;
  for (size_t i = 0; i < layout.size();) {
    // The cast matters because isspace is undefined for a negative char.
    if (std::isspace(static_cast<unsigned char>(layout[i]))) {
      ++i;
    } else if (layout[i] == '\'') {
      // Blanks between the quotes are kept, which the two spaces inside a DateTime rely on.
      size_t end = layout.find('\'', i + 1);
      out.append(layout.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      out.push_back(static_cast<char>(std::stoi(std::string(layout.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// From 1:234/6.3 to 1:234/5, 15 Feb 2024 10:30:00 (month stored from 0).
const std::string kHeaderBytes = bytesOf(
    "06 00  05 00  e8 07  01 00  0f 00  0a 00  1e 00  00 00"  // nodes, year, month, day, time
    "00 00  02 00  ea 00  ea 00  fe 00"                        // baud, type 2, nets, product
    "'PASS' 00 00 00 00"                                       // password
    "01 00  01 00  00 00  00 01  00 00  01 00"                 // QMail zones, auxNet, cw copy, product, cw
    "01 00  01 00  03 00  00 00  00 00 00 00");                // zones, points, product data

// Seven words take 14 bytes and DateTime 20, so toUserName starts at offset 34; the tests below
// cut the message at such offsets.
const std::string kMessageBytes = bytesOf(
    "02 00  06 00  05 00  ea 00  ea 00  01 00  00 00"  // type, origNode, destNode, origNet, destNet, attr, cost
    "'15 Feb 24  10:30:00' 00"                         // DateTime: a full 20-byte field
    "'All' 00 'Bob Smith' 00 'Hello' 00"
    "'AREA:TEST' 0d 'Body' 0d 00");

// Builds the packet the two byte strings spell out. The four-letter password is padded with NULs
// to eight bytes, and the AREA line comes from the area given to makeEchomail.
Packet samplePacket() {
  Packet packet = makePacket({1, 234, 6, 3}, {1, 234, 5, 0}, {});
  packet.header.password = "PASS";
  PacketMessage m = makeEchomail({.area = "TEST", .orig = {1, 234, 6, 3}, .dest = {1, 234, 5, 0},
                                  .fromUserName = "Bob Smith", .toUserName = "All", .subject = "Hello",
                                  .dateTime = "15 Feb 24  10:30:00", .body = crLines({"Body"}), .attribute = 1});
  packet.messages.push_back(m);
  return packet;
}

TEST(FidonetPacket, WritesHeaderMessagesAndTerminator) {
  EXPECT_EQ(writePacket(samplePacket()), kHeaderBytes + kMessageBytes + bytesOf("00 00"));
}

// DateTime begins 14 bytes into the message, after the 58-byte header. Nine characters and eleven
// NULs fill its 20 bytes, and the 21st must be the A of All.
TEST(FidonetPacket, ShortDateTimeIsPaddedToItsTwentyBytes) {
  Packet packet = samplePacket();
  packet.messages[0].dateTime = "15 Feb 24";
  std::string bytes = writePacket(packet);
  EXPECT_EQ(bytes.substr(58 + 14, 21), "15 Feb 24"s + std::string(11, '\0') + "A");
}

// The message is there twice and the second copy is checked, so the reader must have ended the
// first one at exactly the right byte.
TEST(FidonetPacket, ReadsWhatTheTableSays) {
  std::string error;
  auto packet = readPacket(kHeaderBytes + kMessageBytes + kMessageBytes + bytesOf("00 00"), &error);
  ASSERT_TRUE(packet) << error;
  EXPECT_EQ(packet->header.orig, (NodeAddress{1, 234, 6, 3}));
  EXPECT_EQ(packet->header.dest, (NodeAddress{1, 234, 5, 0}));
  EXPECT_EQ(packet->header.month, 1);
  EXPECT_EQ(packet->header.password, "PASS");
  EXPECT_EQ(packet->header.capabilityWord, 1);
  ASSERT_EQ(packet->messages.size(), 2u);
  const PacketMessage& m = packet->messages[1];
  EXPECT_EQ(m.origNode, 6);
  EXPECT_EQ(m.destNode, 5);
  EXPECT_EQ(m.origNet, 234);
  EXPECT_EQ(m.destNet, 234);
  EXPECT_EQ(m.attribute, 1);
  EXPECT_EQ(m.dateTime, "15 Feb 24  10:30:00");
  EXPECT_EQ(m.toUserName, "All");
  EXPECT_EQ(m.fromUserName, "Bob Smith");
  EXPECT_EQ(m.subject, "Hello");
  EXPECT_EQ(m.text, "AREA:TEST\rBody\r");
  EXPECT_EQ(areaTag(m.text), "TEST");
}

// The later zone and point fields still hold zones 1 and 1 and point 3. Getting zones 2 and 3 and
// point 0 shows that they are ignored once the capability words disagree.
TEST(FidonetPacket, PlainTypeTwoHeaderTakesZonesFromTheQmailFields) {
  std::string header = kHeaderBytes;
  header[34] = 2;            // QMail orig zone
  header[36] = 3;            // QMail dest zone
  header[40] = header[41] = 0;  // capability copy gone: not Type 2+
  auto packet = readPacket(header + bytesOf("00 00"));
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->header.orig, (NodeAddress{2, 234, 6, 0}));
  EXPECT_EQ(packet->header.dest, (NodeAddress{3, 234, 5, 0}));
  EXPECT_TRUE(packet->messages.empty());
}

TEST(FidonetPacket, RejectsBrokenPackets) {
  // Each case damages one thing in an otherwise good packet. The short header is 57 bytes, one too
  // few, and the overlong name is 36 characters, 37 bytes with its NUL.
  std::string message = kMessageBytes;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short header", kHeaderBytes.substr(0, 57)},
      {"no terminator", kHeaderBytes + message},
      {"half terminator", kHeaderBytes + message + bytesOf("00")},
      {"message cut in its header", kHeaderBytes + message.substr(0, 20)},
      {"text without NUL", kHeaderBytes + message.substr(0, message.size() - 1)},
      {"unknown message type", kHeaderBytes + bytesOf("03 00") + message.substr(2) + bytesOf("00 00")},
      {"toUserName over 36 bytes", kHeaderBytes + message.substr(0, 34) + std::string(36, 'x') + bytesOf("00 'B' 00 'S' 00 'T' 00 00 00")},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(readPacket(c.bytes, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // Byte 18 is the low byte of the packet type. The rest is a complete empty packet, so only the
  // type can cause the refusal.
  std::string type3 = kHeaderBytes + bytesOf("00 00");
  type3[18] = 3;
  EXPECT_FALSE(readPacket(type3));
}

// The writer throws instead of shortening a name or cutting a text at its NUL.
TEST(FidonetPacket, RefusesFieldsNoReaderWouldTake) {
  Packet tooLong = samplePacket();
  tooLong.messages[0].fromUserName = std::string(36, 'x');
  EXPECT_THROW(writePacket(tooLong), std::invalid_argument);
  Packet nulInText = samplePacket();
  // Without the s suffix the string would end at the a and hold no NUL to refuse.
  nulInText.messages[0].text = "a\0b"s;
  EXPECT_THROW(writePacket(nulInText), std::invalid_argument);
}

// INTL carries zone, net and node without points; these go into TOPT and FMPT, which are left out
// when the point is 0. INTL is written even within one zone.
TEST(FidonetPacket, NetmailCarriesIntlAndPointKludges) {
  PacketMessage m = makeNetmail({.orig = {1, 234, 6, 3}, .dest = {2, 345, 7, 9}, .body = "Hi\r"});
  EXPECT_EQ(m.text, "\x01INTL 2:345/7 1:234/6\r\x01TOPT 9\r\x01" "FMPT 3\rHi\r");
  EXPECT_EQ(m.destNet, 345);
  EXPECT_EQ(m.destNode, 7);
  PacketMessage noPoints = makeNetmail({.orig = {1, 234, 6, 0}, .dest = {1, 234, 5, 0}, .body = "Hi\r"});
  EXPECT_EQ(noPoints.text, "\x01INTL 1:234/5 1:234/6\rHi\r");
}

TEST(FidonetPacket, AddressesAndLines) {
  EXPECT_EQ(parseNodeAddress("1:234/5"), (NodeAddress{1, 234, 5, 0}));
  EXPECT_EQ(parseNodeAddress("2:345/7.12"), (NodeAddress{2, 345, 7, 12}));
  for (const char* bad : {"", "1:234", "234/5", "1:234/5.", "1:234/5x", "1:/5"}) EXPECT_FALSE(parseNodeAddress(bad)) << bad;
  EXPECT_EQ(formatNodeAddress({1, 234, 5, 0}), "1:234/5");
  EXPECT_EQ(formatNodeAddress({1, 234, 5, 6}), "1:234/5.6");
  // Only CR ends a line: an LF stays at the front of the next one, and a tail without CR still
  // counts as a line.
  EXPECT_EQ(splitCrLines("a\r\nb\rtail"), (std::vector<std::string>{"a", "\nb", "tail"}));
  EXPECT_EQ(areaTag("no area\r"), std::nullopt);
}

}  // namespace
}  // namespace testing_support
