// Harlow and the real crashmail on the same echo and netmail directories:
// mail crashmail tosses is posted into Velmor as it should read, mail Harlow
// exports leaves in crashmail's packets as Harlow wrote it and is known again
// when the network sends it back, and neither program's marks on the files
// make the other lose or double a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture/crashmail_peer.h"
#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace testing_support;
using namespace velmor_fixture;

// Addresses are zone, net, node and point in that order. kUs has to agree with the address
// crashmail is set up with and with the origin line expected in kHarlowTail.
const NodeAddress kUs{1, 234, 5, 0};
const NodeAddress kUplink{1, 234, 6, 0};

using Posted = PostedMessage;
// Reads the conference back from the tree's files, so it shows what Harlow posted as well as what
// the fixture appended.
std::vector<Posted> postedMessages(const VelmorTree& tree, int conference) {
  return readPostedMessages(tree.root(), conference);
}

std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) text += "line " + std::to_string(i) + "\r";
  return text;
}

// The same prefs as crashmail on a BBS that feeds Velmor through Harlow: one
// echo area and the netmail directory, both also linked in HARLOW.CFG.
class RoundTrip : public ::testing::Test {
 protected:
  // The conferences come first because the numbers addConference returns go into the links of
  // HARLOW.CFG. When crashmail is absent the skip returns from here and the test body does not
  // run, so no test dereferences an empty peer.
  void SetUp() override {
    if (!CrashmailPeer::available()) GTEST_SKIP() << "crashmail is not installed";
    tree.writeSystem("Joe Sysop");
    echo = tree.addConference("Fido Echo", networkConference);
    netmail = tree.addConference("Netmail", networkConference | netmailConference);
    // 1:234/5.3 is a point of ours: netmail to it is tossed, not routed on.
    peer.emplace(dir.path() / "cm", CrashmailSetup{.extraAkas = {"1:234/5.3"},
                                                   .areas = {{"TEST.ECHO", echoDir}},
                                                   .netmailDir = netmailDir});
    writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(),
                                .tagline = "Velmor Test BBS",
                                .links = {{"CONF", echo, echoDir.string()}, {"CONF", netmail, netmailDir.string()}}});
    // One pointer for each link, in link order: echo first, then netmail. At zero, Harlow has
    // passed no message yet, so a message appended by a test is still to be considered for export.
    writeHarlowHgh(dir.path(), {0, 0});
  }

  // A failed ASSERT leaves only this helper, not the test that called it, which is why the callers
  // wrap it in ASSERT_NO_FATAL_FAILURE. Harlow must also print nothing on a good run.
  void runHarlow() {
    ProcessResult result = runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_EQ(result.output, "");
  }
  // The exit code alone would not prove that the mail arrived. An empty inbound shows that the
  // packet was taken, and an empty bad area shows that no message in it was turned away, for
  // example as a duplicate.
  void toss(const Packet& packet) {
    peer->placeInbound(writePacket(packet));
    ASSERT_EQ(peer->toss(), 0) << peer->logText();
    ASSERT_TRUE(peer->inboundFiles().empty()) << peer->logText();
    ASSERT_TRUE(peer->badAreaFiles().empty()) << peer->logText();
  }
  // The bytes of Harlow's .crc file for one conference, named by its number, such as "1.crc".
  // Tests compare them before and after a run to show that it entered nothing new.
  std::string ring(int conference) { return readWholeFile(dir.path() / (std::to_string(conference) + ".crc")); }

  // Must stay the first member: the initializers of tree, echoDir and netmailDir below call
  // dir.path(). Destruction runs the other way, so the peer and the tree are gone before the
  // directory object is.
  TempDir dir;
  VelmorTree tree{dir.path() / "BBS"};
  fs::path echoDir = dir.path() / "echo" / "test";
  fs::path netmailDir = dir.path() / "echo" / "netmail";
  int echo = 0, netmail = 0;
  std::optional<CrashmailPeer> peer;
};

// One packet carries four messages: an echomail with awkward names and line ends, one too long for
// a single post, netmail from a point and netmail to a point. crashmail turns them into files,
// Harlow posts the files, and the checks then read Velmor's side.
TEST_F(RoundTrip, TossedMailIsPostedWithNamesDateTextPartsAndAddresses) {
  Packet packet = makePacket(kUplink, kUs, {});
  packet.messages.push_back(makeEchomail(
      {.area = "TEST.ECHO", .orig = kUplink, .dest = kUs, .fromUserName = "ALEXANDRA MONTGOMERY-FITZWILLIAMS",
       .toUserName = "  bob  BROWN ", .subject = "re: the QUICK brown fox jumps over the lazy dog and keeps running",
       .dateTime = "15 Feb 24  10:30:00",
       .body = "\x01MSGID: 1:234/6 0badcafe\r\x01TZUTC: 0100\rHello Velmor,\r\rthis line ends in CR LF\r\n"
               "--- Uplink Tosser 1.0\r * Origin: Uplink BBS (1:234/6)\rSEEN-BY: 234/6 7\r\x01PATH: 234/6\r"}));
  packet.messages.push_back(makeEchomail({.area = "TEST.ECHO", .orig = kUplink, .dest = kUs,
                                          .fromUserName = "carol long", .toUserName = "All", .subject = "Long",
                                          .dateTime = "05 Jan 97  13:45:10", .body = lines(0, 450)}));
  packet.messages.push_back(makeNetmail({.orig = {2, 345, 6, 7}, .dest = kUs, .fromUserName = "Dave Point",
                                         .toUserName = "Joe Sysop", .subject = "From a point",
                                         .dateTime = "14 Mar 24  08:05:00", .body = crLines({"Hi Joe", "--- X"}),
                                         .attribute = 0x0001}));
  packet.messages.push_back(makeNetmail({.orig = {3, 456, 7, 0}, .dest = {1, 234, 5, 3}, .fromUserName = "Eve Far",
                                         .toUserName = "Point User", .subject = "To a point",
                                         .dateTime = "29 Dec 99  23:59:59", .body = crLines({"For our point"})}));
  ASSERT_NO_FATAL_FAILURE(toss(packet));
  // Two files in the echo directory, though four messages are posted from them later: the long
  // message is still whole here, and it is Harlow that splits it.
  ASSERT_EQ(storedMessageFiles(echoDir).size(), 2u) << peer->logText();
  ASSERT_EQ(storedMessageFiles(netmailDir).size(), 2u) << peer->logText();

  ASSERT_NO_FATAL_FAILURE(runHarlow());

  std::vector<Posted> echoPosted = postedMessages(tree, echo);
  ASSERT_EQ(echoPosted.size(), 4u) << "one short message and three parts";
  const Posted& first = echoPosted[0];
  // The name has 33 characters, so the cut at 31 takes the final "ms". Proper case starts a new
  // capital after a blank but not after the hyphen, hence the small "f".
  EXPECT_EQ(first.from, "Alexandra Montgomery-fitzwillia") << "cut to 31, then proper case";
  // The blanks around the name are removed, while the two between its words stay.
  EXPECT_EQ(first.to, "Bob  Brown");
  EXPECT_EQ(first.subject, "Re: The Quick Brown Fox Jumps Over The La") << "cut to 41";
  EXPECT_EQ(first.dateText, "02/15/24 10:30");
  EXPECT_EQ(first.text,
            "Hello Velmor,\r \rthis line ends in CR LF\r--- Uplink Tosser 1.0\r * Origin: Uplink BBS (1:234/6)\r")
      << "kludges, SEEN-BY and PATH gone; LF dropped; the empty line holds a blank";
  EXPECT_EQ(first.status, 0x01) << "network";
  // Eight numbers are two full addresses, the sender's four and then the addressee's four.
  EXPECT_EQ(first.addresses, std::vector<int16_t>(8, 0)) << "echomail carries no addresses";

  // 450 lines: parts of 199, 199 and 52 lines, the same header on each.
  std::string expectedParts[] = {lines(0, 199), lines(199, 398), lines(398, 450)};
  // Index 0 is the short message, so the parts sit at 1 to 3. Message numbers start at 1, which
  // gives the parts 2, 3 and 4.
  for (int part = 0; part < 3; ++part) {
    const Posted& p = echoPosted[static_cast<size_t>(1 + part)];
    EXPECT_EQ(p.from, "Carol Long");
    EXPECT_EQ(p.to, "All");
    EXPECT_EQ(p.subject, "Long");
    EXPECT_EQ(p.dateText, "01/05/97 13:45");
    EXPECT_EQ(p.msgNumber, 2 + part);
    EXPECT_EQ(p.text, expectedParts[part]) << "part " << part;
  }

  std::vector<Posted> netPosted = postedMessages(tree, netmail);
  ASSERT_EQ(netPosted.size(), 2u);
  // Looks netmail up by sender, so the checks do not depend on the order in which it was tossed
  // and posted. An unknown sender yields an empty message, which fails the comparisons below
  // instead of dereferencing end().
  auto byFrom = [&](const std::string& from) {
    auto found = std::find_if(netPosted.begin(), netPosted.end(), [&](const Posted& p) { return p.from == from; });
    return found == netPosted.end() ? Posted{} : *found;
  };
  Posted fromPoint = byFrom("Dave Point");
  EXPECT_EQ(fromPoint.to, "Joe Sysop");
  EXPECT_EQ(fromPoint.dateText, "03/14/24 08:05");
  EXPECT_EQ(fromPoint.addresses, (std::vector<int16_t>{2, 345, 6, 7, 1, 234, 5, 0}))
      << "zones from INTL, point from FMPT";
  EXPECT_EQ(fromPoint.text, "Hi Joe\r--- X\r");
  EXPECT_EQ(fromPoint.status, 0x05) << "network and private";
  Posted toPoint = byFrom("Eve Far");
  EXPECT_EQ(toPoint.dateText, "12/29/99 23:59");
  EXPECT_EQ(toPoint.addresses, (std::vector<int16_t>{3, 456, 7, 0, 1, 234, 5, 3})) << "point from TOPT";
  // This message was built without naming an attribute, unlike the one from Dave Point, yet the
  // same 0x05 is expected: 0x01 for network and 0x04 for private.
  EXPECT_EQ(toPoint.status, 0x05) << "netmail is private";

  // Each part counts as a message of its own: four in the echo and two in netmail.
  EXPECT_EQ(tree.postedCount(), 6);
  // The pointers have moved past the imported messages too, so the next run does not take them for
  // local mail waiting to be exported.
  EXPECT_EQ(readHarlowHgh(dir.path()), (std::vector<int32_t>{4, 2}));
}

// Starts with an empty line, which separates the text from the tear line. Exported lines end in CR
// LF, while imported text is expected with the LF dropped. The origin line repeats the tagline
// that SetUp writes to HARLOW.CFG.
const std::string kHarlowTail = "\r\n--- Harlow v11.0\r\n * Origin: Velmor Test BBS (1:234/5)\r\n";

// The messages of crashmail's packets, echomail of our area apart from netmail.
struct Scanned {
  std::vector<PacketMessage> echomail, netmail;
};
// Whatever does not carry our area tag is put with the netmail, so an echomail under a wrong tag
// would show up as a wrong count in both lists.
Scanned scannedMessages(const CrashmailPeer& peer) {
  Scanned scanned;
  for (PacketMessage& m : peer.outboundMessages())
    (areaTag(m.text) == "TEST.ECHO" ? scanned.echomail : scanned.netmail).push_back(std::move(m));
  return scanned;
}

// An echomail as the uplink sends it back to us: packed by the uplink, a
// kludge of its own added, its SEEN-BY and PATH lines in place of ours.
PacketMessage returnedByUplink(PacketMessage message) {
  // Works on its own copy, so the caller's scanned message stays as it was. The header now runs
  // from the uplink to us.
  message.origNet = kUplink.net;
  message.origNode = kUplink.node;
  message.destNet = kUs.net;
  message.destNode = kUs.node;
  // The AREA line must come first and a SEEN-BY line must follow the text. For "AREA:TEST.ECHO"
  // the CR is at 14, so areaEnd is 15, and the body runs from there up to SEEN-BY. It keeps
  // Harlow's own kludges, text and origin line unchanged, which is what Harlow has to recognise.
  size_t areaEnd = message.text.find('\r') + 1;
  size_t seenBy = message.text.find("SEEN-BY:");
  std::string body = message.text.substr(areaEnd, seenBy - areaEnd);
  message.text = message.text.substr(0, areaEnd) + "\x01TID: Uplink Tosser 1.0\r" + body +
                 "SEEN-BY: 234/5 6 7\rSEEN-BY: 345/1 2\r\x01PATH: 234/5 6\r";
  return message;
}

// Follows local messages out through Harlow and crashmail's packets, then feeds the same echomail
// back in as the uplink would return it. The second Harlow run must change nothing.
TEST_F(RoundTrip, ExportsLeaveInCrashmailPacketsAsWrittenAndComeBackAsDuplicates) {
  tree.appendMessage(echo, {.from = "John Smith", .to = "All", .subject = "Hello Fido", .dateText = "03/05/97 14:07",
                            .lines = {"First line", "--- not a tear", "", "Last line"}, .status = networkMessage});
  tree.appendMessage(echo, {.from = "Sysop", .to = "Maximilian Alexander Worthington-Smythe", .subject = "Private note",
                            .dateText = "12/31/99 23:59", .lines = {"Only for you"},
                            .status = networkMessage | privateMessage});
  // Has no network status, so it must not be exported. That is why the echo holds three messages
  // but yields two files.
  tree.appendMessage(echo, {.from = "Local Only", .lines = {"stays here"}});
  tree.appendMessage(netmail, {.from = "John Smith", .to = "Remote Guy", .subject = "Net out",
                               .dateText = "07/04/24 09:15", .lines = {"Netmail text"}, .status = privateMessage,
                               .toAddress = {2, 345, 7, 2}});
  ASSERT_NO_FATAL_FAILURE(runHarlow());
  // The first file is 2.msg because 1.msg is by custom kept for the high-water mark in a directory
  // of this format.
  ASSERT_EQ(storedMessageFiles(echoDir), (std::vector<fs::path>{echoDir / "2.msg", echoDir / "3.msg"}));
  ASSERT_EQ(storedMessageFiles(netmailDir), (std::vector<fs::path>{netmailDir / "2.msg"}));
  EXPECT_EQ(postedMessages(tree, echo).size(), 3u) << "the exports are not posted back";
  EXPECT_EQ(postedMessages(tree, netmail).size(), 1u);

  ASSERT_EQ(peer->scan(), 0) << peer->logText();
  Scanned scanned = scannedMessages(*peer);
  ASSERT_EQ(scanned.echomail.size(), 2u) << peer->logText();
  ASSERT_EQ(scanned.netmail.size(), 1u) << peer->logText();

  const PacketMessage& hello = scanned.echomail[0];
  EXPECT_EQ(hello.fromUserName, "John Smith");
  EXPECT_EQ(hello.toUserName, "All");
  EXPECT_EQ(hello.subject, "Hello Fido");
  EXPECT_EQ(hello.dateTime, "05 Mar 97  14:07:00");
  EXPECT_EQ(hello.origNet, 234);
  EXPECT_EQ(hello.origNode, 5);
  EXPECT_EQ(hello.attribute, 0);
  // The line starting with "---" goes out with "***" in its place, so that it cannot be read as a
  // tear line. The real one comes with kHarlowTail.
  EXPECT_EQ(hello.text, "AREA:TEST.ECHO\r\x01INTL 0:234/5 0:234/5\r\x01PID: Harlow v11.0\r"
                        "First line\r\n*** not a tear\r\n\r\nLast line\r\n" + kHarlowTail +
                        "SEEN-BY: 234/5 6\r\x01PATH: 234/5\r");

  const PacketMessage& note = scanned.echomail[1];
  // The message was written by "Sysop". The export puts the name from Velmor's system record in
  // its place.
  EXPECT_EQ(note.fromUserName, "Joe Sysop");
  EXPECT_EQ(note.toUserName, "Maximilian Alexander Worthington-Sm") << "cut to the field's 35";
  EXPECT_EQ(note.subject, "Private note");
  EXPECT_EQ(note.dateTime, "31 Dec 99  23:59:00");
  EXPECT_EQ(note.attribute, 0x0001) << "private";
  EXPECT_EQ(splitCrLines(note.text)[3], "Only for you");
  EXPECT_NE(note.text.find(kHarlowTail), std::string::npos);

  const PacketMessage& net = scanned.netmail[0];
  EXPECT_EQ(net.fromUserName, "John Smith");
  EXPECT_EQ(net.toUserName, "Remote Guy");
  EXPECT_EQ(net.subject, "Net out");
  EXPECT_EQ(net.dateTime, "04 Jul 24  09:15:00");
  EXPECT_EQ(net.origNet, 234);
  EXPECT_EQ(net.origNode, 5);
  EXPECT_EQ(net.destNet, 345);
  EXPECT_EQ(net.destNode, 7);
  EXPECT_EQ(net.attribute, 0x0001);
  // INTL names the destination before the origin and has no room for points, so point 2 of
  // 2:345/7.2 travels in TOPT. Our own point is 0 and gets no line.
  std::string netText = "\x01INTL 2:345/7 1:234/5\r\x01TOPT 2\r\x01PID: Harlow v11.0\rNetmail text\r\n" + kHarlowTail;
  EXPECT_EQ(net.text.substr(0, netText.size()), netText);
  EXPECT_EQ(net.text.substr(netText.size(), 6), "\r\x01Via ") << "crashmail's own line after ours";

  // The network sends the echomail back; crashmail tosses it beside ours.
  std::vector<std::string> rings = {ring(echo), ring(netmail)};
  // Makes sure there is a full file to compare with, so that the equality checks after the second
  // run mean something.
  ASSERT_EQ(rings[0].size(), 20004u);
  std::vector<int32_t> pointers = readHarlowHgh(dir.path());
  Packet back = makePacket(kUplink, kUs, {});
  for (const PacketMessage& m : scanned.echomail) back.messages.push_back(returnedByUplink(m));
  ASSERT_NO_FATAL_FAILURE(toss(back));
  ASSERT_EQ(storedMessageFiles(echoDir).size(), 4u) << peer->logText();
  // 4.msg is the first returned copy. The uplink's SEEN-BY in it proves that the file came from
  // the network and is not one of Harlow's exports.
  EXPECT_NE(readWholeFile(echoDir / "4.msg").find("SEEN-BY: 234/5 6 7"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(runHarlow());
  EXPECT_EQ(postedMessages(tree, echo).size(), 3u) << "both recognised as our own";
  EXPECT_EQ(postedMessages(tree, netmail).size(), 1u);
  EXPECT_EQ(storedMessageFiles(echoDir).size(), 4u) << "nothing exported again";
  EXPECT_EQ(storedMessageFiles(netmailDir).size(), 1u);
  EXPECT_EQ(ring(echo), rings[0]) << "duplicates enter nothing";
  EXPECT_EQ(ring(netmail), rings[1]);
  EXPECT_EQ(readHarlowHgh(dir.path()), pointers);
  // The three echo messages and the netmail were appended by the fixture, so a count of zero means
  // that neither run posted anything.
  EXPECT_EQ(tree.postedCount(), 0);
}

// Every stored message of both directories, name and bytes.
std::vector<std::pair<fs::path, std::string>> directoryContents(const std::vector<fs::path>& dirs) {
  // Files come directory by directory in the order given, so comparing two results finds an added,
  // missing or renamed file as well as a changed byte.
  std::vector<std::pair<fs::path, std::string>> contents;
  for (const fs::path& d : dirs)
    for (const fs::path& file : storedMessageFiles(d)) contents.emplace_back(file, readWholeFile(file));
  return contents;
}

// Both directions share the directories here: crashmail tosses first, then Harlow exports and
// imports in one run. After that each program runs again over files the other has already handled.
TEST_F(RoundTrip, FilesCrashmailHasScannedAreNeitherImportedNorExportedAgain) {
  tree.appendMessage(echo, {.from = "John Smith", .subject = "Out", .lines = {"Going out"}, .status = networkMessage});
  tree.appendMessage(netmail,
                     {.from = "John Smith", .to = "Remote Guy", .lines = {"Netmail out"}, .toAddress = {2, 345, 7, 2}});
  Packet inbound = makePacket(kUplink, kUs, {});
  inbound.messages.push_back(makeEchomail({.area = "TEST.ECHO", .orig = kUplink, .dest = kUs,
                                           .fromUserName = "Far Away", .toUserName = "All", .subject = "In",
                                           .dateTime = "15 Feb 24  10:30:00", .body = crLines({"Coming in"})}));
  inbound.messages.push_back(makeNetmail({.orig = {2, 345, 6, 0}, .dest = kUs, .fromUserName = "Dave",
                                          .toUserName = "John Smith", .subject = "Net in",
                                          .dateTime = "15 Feb 24  10:31:00", .body = crLines({"Netmail in"})}));
  ASSERT_NO_FATAL_FAILURE(toss(inbound));

  // Harlow exports its two as 3.msg beside crashmail's 2.msg and imports crashmail's.
  ASSERT_NO_FATAL_FAILURE(runHarlow());
  ASSERT_EQ(storedMessageFiles(echoDir), (std::vector<fs::path>{echoDir / "2.msg", echoDir / "3.msg"}));
  ASSERT_EQ(storedMessageFiles(netmailDir), (std::vector<fs::path>{netmailDir / "2.msg", netmailDir / "3.msg"}));
  std::vector<Posted> echoPosted = postedMessages(tree, echo), netPosted = postedMessages(tree, netmail);
  ASSERT_EQ(echoPosted.size(), 2u);
  // Index 0 is the message written locally, and the imported one follows it.
  EXPECT_EQ(echoPosted[1].from, "Far Away");
  ASSERT_EQ(netPosted.size(), 2u);
  EXPECT_EQ(netPosted[1].from, "Dave");

  // crashmail sends Harlow's two and none of its own tossed files, and marks
  // the sent files by rewriting their Attribute in place.
  auto beforeScan = directoryContents({echoDir, netmailDir});
  ASSERT_EQ(peer->scan(), 0) << peer->logText();
  std::vector<PacketMessage> sent = peer->outboundMessages();
  ASSERT_EQ(sent.size(), 2u) << peer->logText();
  for (const PacketMessage& m : sent) EXPECT_EQ(m.fromUserName, "John Smith");
  auto afterScan = directoryContents({echoDir, netmailDir});
  ASSERT_EQ(afterScan.size(), beforeScan.size());
  for (size_t i = 0; i < afterScan.size(); ++i) {
    std::string expected = beforeScan[i].second;
    // Byte 186 is the low byte of Attribute in the 190-byte header of a stored message, and 0x08
    // is its Sent bit: 0x01 would become 0x09. The tossed 2.msg files must keep their bytes
    // exactly.
    if (afterScan[i].first.filename() == "3.msg") expected[186] = static_cast<char>(expected[186] | 0x08);
    EXPECT_EQ(afterScan[i].second, expected) << afterScan[i].first << ": only Sent is added, to Harlow's files only";
  }

  // The next run finds everything known: nothing posted, written or entered.
  std::vector<std::string> rings = {ring(echo), ring(netmail)};
  std::vector<int32_t> pointers = readHarlowHgh(dir.path());
  int16_t posted = tree.postedCount();
  ASSERT_NO_FATAL_FAILURE(runHarlow());
  EXPECT_EQ(postedMessages(tree, echo).size(), 2u);
  EXPECT_EQ(postedMessages(tree, netmail).size(), 2u);
  // Compared with the state after the scan, not before it: the Sent bit crashmail added must
  // neither be undone nor make Harlow see a new message.
  EXPECT_EQ(directoryContents({echoDir, netmailDir}), afterScan) << "no file written or changed";
  EXPECT_EQ(ring(echo), rings[0]);
  EXPECT_EQ(ring(netmail), rings[1]);
  EXPECT_EQ(readHarlowHgh(dir.path()), pointers);
  EXPECT_EQ(tree.postedCount(), posted);

  // Without this, the packets of the first scan would still be there and would look like mail sent
  // twice.
  peer->clearOutbound();
  ASSERT_EQ(peer->scan(), 0);
  EXPECT_TRUE(peer->outboundPackets().empty()) << "crashmail sends nothing twice either";

  // A new local message goes out alone: neither the imported message nor the
  // one already exported follows it.
  // (Numbered as Velmor would, after the imported one: the fixture does not
  // see what Harlow posted.)
  tree.appendMessage(echo, {.from = "John Smith", .subject = "Second", .lines = {"Later"}, .status = networkMessage,
                            .msgNumber = tree.highestMsgNumber(echo) + 1});
  ASSERT_NO_FATAL_FAILURE(runHarlow());
  // The two earlier files and the new export.
  ASSERT_EQ(storedMessageFiles(echoDir).size(), 3u);
  ASSERT_EQ(peer->scan(), 0);
  sent = peer->outboundMessages();
  ASSERT_EQ(sent.size(), 1u) << peer->logText();
  EXPECT_EQ(sent[0].subject, "Second");
  // Two local messages and the one imported earlier, so the new export was not posted back either.
  EXPECT_EQ(postedMessages(tree, echo).size(), 3u);
  EXPECT_EQ(storedMessageFiles(netmailDir).size(), 2u);
}

}  // namespace
