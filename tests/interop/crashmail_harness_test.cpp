// The crashmail harness against the real tosser: what TOSS writes into echo
// and netmail directories, and what SCAN makes of stored messages written
// the way Harlow writes them.
#include "fixture/crashmail_peer.h"

#include <gtest/gtest.h>

#include "test_bytes.h"
#include "test_support.h"

namespace testing_support {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Both addresses share net 234, which is why the expected SEEN-BY and PATH lines can shorten the
// second node: 234/5 6 means 234/5 and 234/6.
const NodeAddress kUs{1, 234, 5, 0};
const NodeAddress kUplink{1, 234, 6, 0};

// A name field of a stored message: up to its NUL; crashmail leaves stray
// memory after it, so the rest of the field is not compared.
std::string field(const std::string& bytes, size_t offset, size_t width) {
  // A field without any NUL comes back at its full width, because find then gives npos and substr
  // takes everything.
  std::string part = bytes.substr(offset, width);
  return part.substr(0, part.find('\0'));
}

// Gives each test its own directory tree and a tosser set up for one echo area and one netmail
// directory. A test puts packets or stored messages in place, runs TOSS or SCAN through peer, then
// compares the resulting files byte for byte.
class CrashmailHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the bodies may use
    // peer without checking that it holds a value.
    if (!CrashmailPeer::available()) GTEST_SKIP() << "crashmail is not installed";
    echoDir = temp.path() / "echo" / "test";
    netmailDir = temp.path() / "echo" / "netmail";
    peer.emplace(temp.path() / "cm", CrashmailSetup{.areas = {{"TEST.ECHO", echoDir}}, .netmailDir = netmailDir});
  }

  // Declared first because members are destroyed in reverse order: peer goes before temp, whose
  // path it was built on.
  TempDir temp;
  fs::path echoDir, netmailDir;
  std::optional<CrashmailPeer> peer;
};

// One packet carries two echomails and a netmail. The echomails take numbers 2 and 3 in packet
// order, while the netmail directory counts for itself and starts at 2 again.
TEST_F(CrashmailHarness, TossWritesEchomailAndNetmailFiles) {
  Packet packet = makePacket(kUplink, kUs, {});
  // This message arrives with its own SEEN-BY and PATH, so the toss has to extend lines that are
  // already there.
  packet.messages.push_back(makeEchomail(
      {.area = "TEST.ECHO", .orig = kUplink, .dest = kUs, .fromUserName = "Alice Uplink", .toUserName = "All",
       .subject = "Hello one", .dateTime = "15 Feb 24  10:30:00",
       .body = crLines({"\x01MSGID: 1:234/6 12345678", "First line", "Second line", "--- X", " * Origin: Up (1:234/6)",
                        "SEEN-BY: 234/6", "\x01PATH: 234/6"})}));
  // No SEEN-BY or PATH here: the toss must create both lines.
  packet.messages.push_back(makeEchomail({.area = "TEST.ECHO", .orig = kUplink, .dest = kUs, .fromUserName = "Carol",
                                          .toUserName = "Bob", .subject = "Second", .dateTime = "15 Feb 24  10:31:00",
                                          .body = crLines({"Body two"})}));
  // The sender is point 3, which the header word at 182 and the FMPT line must both show after the
  // toss.
  packet.messages.push_back(makeNetmail({.orig = {1, 234, 6, 3}, .dest = kUs, .fromUserName = "Dave",
                                         .toUserName = "Test Sysop", .subject = "Net", .dateTime = "15 Feb 24  10:32:00",
                                         .body = crLines({"Netmail body"}), .attribute = 0x0001}));
  peer->placeInbound(writePacket(packet));
  ASSERT_EQ(peer->toss(), 0) << peer->logText();

  // An emptied inbound shows that the packet was taken, and an empty bad area that neither
  // echomail was refused.
  EXPECT_TRUE(peer->inboundFiles().empty()) << peer->logText();
  EXPECT_TRUE(peer->badAreaFiles().empty()) << peer->logText();
  // An empty directory gets 2.msg first; 1.msg is left for a high-water mark.
  ASSERT_EQ(storedMessageFiles(echoDir), (std::vector<fs::path>{echoDir / "2.msg", echoDir / "3.msg"}));
  ASSERT_EQ(storedMessageFiles(netmailDir), (std::vector<fs::path>{netmailDir / "2.msg"}));

  std::string first = readWholeFile(echoDir / "2.msg");
  EXPECT_EQ(field(first, 0, 36), "Alice Uplink");
  EXPECT_EQ(field(first, 36, 36), "All");
  EXPECT_EQ(field(first, 72, 72), "Hello one");
  // The date is 19 characters and the explicit NUL fills the 20th byte. The s suffix makes the
  // string count that NUL, which a plain literal would lose in the conversion.
  EXPECT_EQ(first.substr(144, 20), "15 Feb 24  10:30:00\0"s);
  // These 22 bytes are offsets 164 to 185, ending right before the attribute word at 186.
  EXPECT_EQ(first.substr(164, 22), std::string(22, '\0')) << "echomail carries no addresses in the header";
  EXPECT_EQ(get16(first, 186), 0x0008) << "Sent only";
  // Our AKA is merged into SEEN-BY and appended to PATH; the AREA line is gone.
  EXPECT_EQ(first.substr(190), "\x01MSGID: 1:234/6 12345678\rFirst line\rSecond line\r--- X\r * Origin: Up (1:234/6)\r"
                               "SEEN-BY: 234/5 6\r\x01PATH: 234/6 5\r\0"s);

  std::string second = readWholeFile(echoDir / "3.msg");
  EXPECT_EQ(field(second, 0, 36), "Carol");
  EXPECT_EQ(field(second, 36, 36), "Bob");
  // PATH names only node 5, since the message came without a path, but SEEN-BY lists the uplink as
  // well.
  EXPECT_EQ(second.substr(190), "Body two\rSEEN-BY: 234/5 6\r\x01PATH: 234/5\r\0"s) << "both lines added at the end";

  std::string net = readWholeFile(netmailDir / "2.msg");
  EXPECT_EQ(field(net, 0, 36), "Dave");
  EXPECT_EQ(field(net, 36, 36), "Test Sysop");
  EXPECT_EQ(field(net, 72, 72), "Net");
  EXPECT_EQ(net.substr(144, 20), "15 Feb 24  10:32:00\0"s);
  // Byte offsets of the header words. The two ends differ in node (5 and 6) and point (0 and 3),
  // so a swap of those offsets would show. The attribute is the packet's 0x0001 with Sent, 0x0008,
  // added.
  struct Word {
    size_t offset;
    uint16_t value;
    const char* name;
  } words[] = {{166, 5, "destNode"}, {168, 6, "origNode"},   {172, 234, "origNet"}, {174, 234, "destNet"},
               {176, 1, "destZone"}, {178, 1, "origZone"},   {180, 0, "destPoint"}, {182, 3, "origPoint"},
               {186, 0x0009, "Attribute: Private + Sent"}};
  for (const Word& w : words) EXPECT_EQ(get16(net, w.offset), w.value) << w.name;
  // INTL names the destination before the origin. The literal is split before FMPT because F is a
  // hex digit and would otherwise be read as part of the \x01 escape.
  EXPECT_EQ(net.substr(190), "\x01INTL 1:234/5 1:234/6\r\x01" "FMPT 3\rNetmail body\r\0"s);

  // The test-side reader agrees with the offsets above.
  auto view = parseStoredMessage(net);
  // The reader reports the closing NUL through textTerminated and leaves it out of text, so the
  // text expected below is one byte shorter than the raw bytes above.
  ASSERT_TRUE(view);
  EXPECT_EQ(view->fromUserName, "Dave");
  EXPECT_EQ(view->origPoint, 3);
  EXPECT_EQ(view->attribute, 0x0009);
  EXPECT_TRUE(view->textTerminated);
  EXPECT_EQ(view->text, "\x01INTL 1:234/5 1:234/6\r\x01" "FMPT 3\rNetmail body\r");
}

// A stored message as Harlow's export writes one, header built field by field.
std::string harlowStoredMessage(const std::string& from, const std::string& to, const std::string& subject,
                                const NodeAddress& orig, const NodeAddress& dest, uint16_t attribute,
                                const std::string& text) {
  // The date is fixed, so the scan test can compare it exactly in the packet that comes out.
  return storedMessageBytes({.from = from, .to = to, .subject = subject, .dateTime = "05 Mar 97  14:07:00",
                             .destNode = dest.node, .origNode = orig.node, .origNet = orig.net, .destNet = dest.net,
                             .destZone = dest.zone, .origZone = orig.zone, .destPoint = dest.point,
                             .origPoint = orig.point, .attribute = attribute},
                            text);
}

// Starts with CR LF, which leaves a blank line after a body that already ends in one, and itself
// ends in LF. That last LF decides how crashmail joins its own lines on.
const std::string kHarlowTail = "\r\n--- Harlow v11.0\r\n * Origin: Velmor BBS (1:234/5)\r\n";

// Follows one local message out: the packet it becomes, the mark left in the stored file, and a
// second scan that must find nothing to do.
TEST_F(CrashmailHarness, ScanExportsAStoredEchomailAndMarksItSent) {
  // Mixes bare CR after the control lines with CR LF in the body, so any change of line ends on
  // the way would break the byte comparison below.
  std::string text = "\x01INTL 1:234/6 1:234/5\r\x01PID: Harlow v11.0\rLine one\r\nLine two\r\n" + kHarlowTail;
  std::string stored = harlowStoredMessage("Harlow User", "All", "From Velmor", kUs, kUplink, 0x0100, text);
  writeWholeFile(echoDir / "2.msg", stored);
  ASSERT_EQ(peer->scan(), 0) << peer->logText();

  auto packets = peer->outboundPackets();
  ASSERT_EQ(packets.size(), 1u) << peer->logText();
  EXPECT_EQ(packets[0].path.extension(), ".pkt") << "echomail leaves as a bundle-like .pkt beside a .flo";
  std::string error;
  auto packet = readPacket(packets[0].bytes, &error);
  ASSERT_TRUE(packet) << error;
  EXPECT_EQ(packet->header.orig, kUs);
  EXPECT_EQ(packet->header.dest, kUplink);
  EXPECT_EQ(packet->header.capabilityWord, 1);
  ASSERT_EQ(packet->messages.size(), 1u);
  const PacketMessage& m = packet->messages[0];
  EXPECT_EQ(m.fromUserName, "Harlow User");
  EXPECT_EQ(m.toUserName, "All");
  EXPECT_EQ(m.subject, "From Velmor");
  EXPECT_EQ(m.dateTime, "05 Mar 97  14:07:00");
  EXPECT_EQ(m.origNet, 234);
  EXPECT_EQ(m.origNode, 5);
  EXPECT_EQ(m.destNode, 6);
  EXPECT_EQ(m.attribute, 0) << "Local does not travel";
  // The stored text byte for byte, INTL and CR LF included.
  EXPECT_EQ(m.text, "AREA:TEST.ECHO\r" + text + "SEEN-BY: 234/5 6\r\x01PATH: 234/5\r");

  // The attribute is stored low byte first, so 0x0100 becoming 0x0108 changes byte 186 alone; byte
  // 187 keeps its 0x01.
  std::string marked = stored;
  marked[186] = 0x08;  // 0x0108: Sent OR'ed in, nothing else touched
  EXPECT_EQ(readWholeFile(echoDir / "2.msg"), marked);

  // The first packet has to go before the second scan, or it would still be found and look like a
  // repeated export.
  peer->clearOutbound();
  ASSERT_EQ(peer->scan(), 0);
  EXPECT_TRUE(peer->outboundPackets().empty()) << "a Sent file is not exported again";
}

// The addressee is in another zone and is not the uplink. The packet file is therefore named for
// 1:234/6, while the message inside keeps 345/7 as its destination.
TEST_F(CrashmailHarness, ScanRoutesStoredNetmailToTheUplink) {
  const NodeAddress remote{2, 345, 7, 2};
  std::string text = "\x01INTL 2:345/7 1:234/5\r\x01TOPT 2\r\x01PID: Harlow v11.0\rNetmail text\r\n" + kHarlowTail;
  // 0x0181 is Local 0x0100, KillSent 0x0080 and Private 0x0001 together.
  std::string stored = harlowStoredMessage("Harlow User", "Remote Guy", "Net out", kUs, remote, 0x0181, text);
  writeWholeFile(netmailDir / "2.msg", stored);
  ASSERT_EQ(peer->scan(), 0) << peer->logText();

  auto packets = peer->outboundPackets();
  ASSERT_EQ(packets.size(), 1u) << peer->logText();
  // Net 234 is 00ea and node 6 is 0006, four hex digits each.
  EXPECT_EQ(packets[0].path.filename(), "00ea0006.out") << "netmail for 1:234/6 (hex net and node), normal flavour";
  auto messages = peer->outboundMessages();
  ASSERT_EQ(messages.size(), 1u);
  const PacketMessage& m = messages[0];
  EXPECT_EQ(m.toUserName, "Remote Guy");
  EXPECT_EQ(m.destNet, 345);
  EXPECT_EQ(m.destNode, 7);
  EXPECT_EQ(m.attribute, 0x0001) << "Private stays, KillSent and Local go";
  // crashmail appends its Via line, after a CR of its own since the text ends in LF.
  ASSERT_EQ(m.text.substr(0, text.size() + 1), text + "\r");
  // Skips the text and the added CR, then compares 14 bytes, up to and including the @. What
  // follows the @ is left open, apart from the closing CR.
  EXPECT_EQ(m.text.substr(text.size() + 1, 14), "\x01Via 1:234/5 @");
  EXPECT_EQ(m.text.back(), '\r');

  // In the low byte, 0x81 with Sent 0x08 gives 0x89; the high byte stays 0x01.
  std::string marked = stored;
  marked[186] = static_cast<char>(0x89);  // 0x0189: Sent added; KillSent kept the file
  EXPECT_EQ(readWholeFile(netmailDir / "2.msg"), marked);
}

}  // namespace
}  // namespace testing_support
