#include "import/netmail_address.h"

#include <gtest/gtest.h>

namespace {

RunConfig configWithAkas() {
  RunConfig config;
  config.address = {1, 234, 5, 0};
  config.fakeAddress = {1, 999, 9, 0};
  config.akaTexts = {"2:10/20", "3:30/40.7"};
  config.akas[0] = {2, 10, 20, 0};
  config.akas[1] = {3, 30, 40, 7};
  return config;
}

TEST(ParseIntlAddress, ReadsZoneNetNodeAndKeepsWhatIsMissing) {
  struct Case {
    const char* text;
    int16_t zone, net, node;
  } cases[] = {
      {"2:345/6", 2, 345, 6},
      {"2:345/6.7", 2, 345, 6},  // the point stops at the dot
      {"345/6", 9, 345, 6},      // no ":": the zone stays
      {"2:6", 2, 8, 6},          // no "/": the net stays
      {"6", 9, 8, 6},
      {"", 9, 8, 0},
  };
  for (const Case& c : cases) {
    int16_t zone = 9, net = 8, node = 7;
    parseIntlAddress(c.text, zone, net, node);
    EXPECT_EQ(zone, c.zone) << c.text;
    EXPECT_EQ(net, c.net) << c.text;
    EXPECT_EQ(node, c.node) << c.text;
  }
}

TEST(NetmailAddresses, KludgesAkasAndTheFakeAddressRule) {
  RunConfig config = configWithAkas();
  NetmailAddresses a;

  // No kludges: header net/node, points 0, zones from the main address.
  ASSERT_TRUE(netmailAddresses(100, 1, 234, 5, "Hello\r", config, a));
  EXPECT_EQ(a.fromZone, 1);
  EXPECT_EQ(a.fromNet, 100);
  EXPECT_EQ(a.fromNode, 1);
  EXPECT_EQ(a.fromPoint, 0);
  EXPECT_EQ(a.toZone, 1);
  EXPECT_EQ(a.toNet, 234);
  EXPECT_EQ(a.toNode, 5);

  // INTL, TOPT and FMPT anywhere in the untouched text.
  ASSERT_TRUE(netmailAddresses(100, 1, 234, 5, "\x01INTL 4:50/60 5:70/80\r\x01TOPT 3\r\x01" "FMPT 4\rHi\r", config, a));
  EXPECT_EQ(a.toZone, 4);
  EXPECT_EQ(a.toNet, 50);
  EXPECT_EQ(a.toNode, 60);
  EXPECT_EQ(a.toPoint, 3);
  EXPECT_EQ(a.fromZone, 5);
  EXPECT_EQ(a.fromNet, 70);
  EXPECT_EQ(a.fromNode, 80);
  EXPECT_EQ(a.fromPoint, 4);

  // No INTL: the first AKA with the destination's net, node and point gives both zones.
  ASSERT_TRUE(netmailAddresses(100, 1, 30, 40, "\x01TOPT 7\rHi\r", config, a));
  EXPECT_EQ(a.toZone, 3);
  EXPECT_EQ(a.fromZone, 3);
  ASSERT_TRUE(netmailAddresses(100, 1, 30, 40, "Hi\r", config, a));  // point 0 does not match the AKA's 7
  EXPECT_EQ(a.toZone, 1);

  // A kludge cut short at the end of the text reads as 0, never past the NUL.
  ASSERT_TRUE(netmailAddresses(100, 1, 234, 5, "Hi\r\x01TOPT", config, a));
  EXPECT_EQ(a.toPoint, 0);

  EXPECT_FALSE(netmailAddresses(999, 9, 234, 5, "", config, a));
  EXPECT_FALSE(netmailAddresses(100, 1, 999, 9, "", config, a));
}

}  // namespace
