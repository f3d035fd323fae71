#include "fidomsg/stored_message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StoredMsgHeader, FieldsAtTheirOffsetsLittleEndian) {
  StoredMsgHeader header;
  header.setFromUserName("From");
  header.setToUserName(std::string(50, 't'));  // cut to 35 and a NUL
  header.setSubject("Subj");
  header.setDestNode(0x0102);
  header.setOrigNode(0x0304);
  header.setOrigNet(0x0506);
  header.setDestNet(0x0708);
  header.setDestZone(0x090A);
  header.setOrigZone(0x0B0C);
  header.setDestPoint(0x0D0E);
  header.setOrigPoint(-2);
  header.setAttribute(0x0181);
  const std::string bytes(reinterpret_cast<const char*>(header.bytes.data()), 190);
  EXPECT_EQ(bytes.substr(0, 5), std::string("From\0", 5));
  EXPECT_EQ(bytes.substr(36, 36), std::string(35, 't') + '\0');
  EXPECT_EQ(bytes.substr(72, 5), std::string("Subj\0", 5));
  EXPECT_EQ(bytes.substr(164, 26), std::string("\0\0\x02\x01\x04\x03\0\0\x06\x05\x08\x07\x0A\x09\x0C\x0B\x0E\x0D\xFE\xFF\0\0\x81\x01\0\0", 26));
}

}  // namespace
