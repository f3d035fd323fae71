// Whole runs of the built harlow in a scratch directory, without a terminal:
// export and import through the echo directory, duplicates, netmail, parts,
// counters and exit codes. Trees are written by the fixture's own code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

void put16(std::string& bytes, size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}
int get16(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}
int32_t get32(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
  return static_cast<int32_t>(v);
}
std::string text(const std::string& bytes, size_t offset, size_t width) {
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

struct Stored {
  std::string from = "Far Away", to = "All", subject = "Greetings", dateTime = "05 Jan 97  13:45:10";
  int origNet = 0, origNode = 0, destNet = 0, destNode = 0, attribute = 0;
  std::string body = "Hello from afar\r";
};

// A stored message as a tosser writes it.
std::string storedMessage(const Stored& m) {
  std::string bytes(190, '\0');
  bytes.replace(0, m.from.size(), m.from);
  bytes.replace(36, m.to.size(), m.to);
  bytes.replace(72, m.subject.size(), m.subject);
  bytes.replace(144, m.dateTime.size(), m.dateTime);
  put16(bytes, 166, m.destNode);
  put16(bytes, 168, m.origNode);
  put16(bytes, 172, m.origNet);
  put16(bytes, 174, m.destNet);
  put16(bytes, 186, m.attribute);
  return bytes + m.body + std::string(1, '\0');
}

// A posted message read back from the header and text files.
struct Posted {
  std::string from, to, subject, dateText, body;
  int32_t msgNumber;
  uint8_t status;
  int address[8];
};

std::vector<Posted> postedMessages(const VelmorTree& tree, int conference) {
  char name[32];
  snprintf(name, sizeof name, "MWORK\\M%04d.HDR", conference);
  std::string headers = readWholeFile(tree.path(name));
  snprintf(name, sizeof name, "MWORK\\M%04d.TXT", conference);
  std::string texts = readWholeFile(tree.path(name));
  std::vector<Posted> posted;
  for (size_t at = 0; at + 1024 <= headers.size(); at += 1024) {
    std::string h = headers.substr(at, 1024);
    Posted p{text(h, 0, 61), text(h, 61, 61), text(h, 122, 61), text(h, 264, 15), "", get32(h, 303),
             static_cast<uint8_t>(h[319]), {}};
    for (int i = 0; i < 8; ++i) p.address[i] = get16(h, 279 + 2 * i);
    int32_t offset = get32(h, 295), length = get32(h, 299);
    p.body = texts.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    EXPECT_EQ(p.body.back(), '\0');
    EXPECT_EQ(h.substr(329), std::string(695, '\0'));
    posted.push_back(p);
  }
  return posted;
}

class WholeRun : public ::testing::Test {
 protected:
  WholeRun() : tree(dir.path() / "BBS") { tree.writeSystem("Joe Sysop"); }

  testing_support::ProcessResult run() { return runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR); }
  fs::path echo(const std::string& name) { return dir.path() / name; }

  TempDir dir;
  VelmorTree tree;
};

TEST_F(WholeRun, ExportsThenImportsAndASecondRunDoesNothing) {
  int conference = tree.addConference("Fido Echo", networkConference);
  tree.addUser("John Smith", "Johnny");
  tree.appendMessage(conference, {.from = "John Smith", .to = "All", .subject = "Hello", .lines = {"Hello"}, .status = networkMessage});
  tree.appendMessage(conference, {.from = "Sysop", .to = "Johnny", .lines = {"local only"}});  // not network: stays
  tree.appendMessage(conference, {.from = "Sysop", .to = "All", .subject = "News", .lines = {"---", "--- x", "----"}, .status = networkMessage});
  writeWholeFile(echo("ECHO") / "2.msg", storedMessage({.to = "john smith", .body = "Line one\r\nLine two\r\n"}));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}}});
  writeHarlowHgh(dir.path(), {0});

  testing_support::ProcessResult first = run();
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.output, "");

  // 2.msg was there: the exports are 3.msg and 4.msg, byte for byte.
  std::string expected3(190, '\0');
  expected3.replace(0, 10, "John Smith");
  expected3.replace(36, 3, "All");
  expected3.replace(72, 5, "Hello");
  expected3.replace(144, 19, "15 Jan 94  10:30:00");
  put16(expected3, 166, 5);
  put16(expected3, 168, 5);
  put16(expected3, 172, 234);
  put16(expected3, 174, 234);
  put16(expected3, 186, 0x0100);
  expected3 += std::string("\x01INTL 0:234/5 0:234/5\r\x01PID: Harlow v11.0\rHello\r\n"
                           "\r\n--- Harlow v11.0\r\n * Origin: Fixture BBS (1:234/5)\r\n") + '\0';
  EXPECT_EQ(readWholeFile(echo("ECHO") / "3.msg"), expected3);
  std::string exported4 = readWholeFile(echo("ECHO") / "4.msg");
  EXPECT_EQ(text(exported4, 0, 36), "Joe Sysop") << "Sysop replaced by the sysop's name";
  EXPECT_NE(exported4.find("\r***\r\n*** x\r\n----\r\n\r\n--- Harlow"), std::string::npos);
  EXPECT_FALSE(fs::exists(echo("ECHO") / "5.msg"));

  // Only the foreign message was imported; the exports were recognised.
  std::vector<Posted> posted = postedMessages(tree, conference);
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[3].from, "Far Away");
  EXPECT_EQ(posted[3].to, "John Smith");
  EXPECT_EQ(posted[3].subject, "Greetings");
  EXPECT_EQ(posted[3].dateText, "01/05/97 13:45");
  EXPECT_EQ(posted[3].msgNumber, 4);
  EXPECT_EQ(posted[3].status, 0x01);
  EXPECT_EQ(posted[3].body, std::string("Line one\rLine two\r") + '\0');
  EXPECT_EQ(tree.highestMsgNumber(conference), 4);
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{4});
  EXPECT_EQ(tree.waitingCount(1, conference), 1);
  EXPECT_EQ(tree.postedCount(), 1);
  std::string ring = readWholeFile(dir.path() / "1.crc");
  ASSERT_EQ(ring.size(), 20004u);
  EXPECT_EQ(get32(ring, 0), 3) << "two exports and one import entered";

  testing_support::ProcessResult second = run();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(postedMessages(tree, conference).size(), 4u);
  EXPECT_FALSE(fs::exists(echo("ECHO") / "5.msg"));
  EXPECT_EQ(readWholeFile(dir.path() / "1.crc"), ring);
}

TEST_F(WholeRun, AMessageComingBackWithOtherControlLinesIsADuplicate) {
  int conference = tree.addConference("Fido Echo", networkConference);
  tree.appendMessage(conference, {.from = "John Smith", .lines = {"Round trip", ""}, .status = networkMessage});
  fs::create_directories(echo("ECHO"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"HCONF", conference, "ECHO"}}});
  writeHarlowHgh(dir.path(), {0});
  ASSERT_EQ(run().exitCode, 0);
  std::string exported = readWholeFile(echo("ECHO") / "2.msg");
  ASSERT_FALSE(exported.empty());
  // Back from the network: kludges gone or changed, SEEN-BY and PATH added.
  std::string body = exported.substr(190);
  body = body.substr(body.find("Round trip"));
  body.pop_back();
  std::string returned = exported.substr(0, 190) + "\x01MSGID: 1:2/3 1234\r" + body + "SEEN-BY: 234/5 6\r\x01PATH: 234/6\r" + '\0';
  writeWholeFile(echo("ECHO") / "7.msg", returned);
  testing_support::ProcessResult again = run();
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(postedMessages(tree, conference).size(), 1u);
}

TEST_F(WholeRun, NetmailAddressesPartsAndUserCounters) {
  int netmail = tree.addConference("Netmail", networkConference | netmailConference);
  int alice = tree.addUser("Alice Jones", "Ally");
  int bob = tree.addUser("Bob Brown");
  std::string longText;
  for (int i = 0; i < 450; ++i) longText += "line " + std::to_string(i) + "\r";
  writeWholeFile(echo("NET") / "2.msg",
                 storedMessage({.from = "ally", .to = "BOB BROWN", .subject = "long one", .origNet = 345, .origNode = 6,
                                .destNet = 234, .destNode = 5, .attribute = 0x0100,
                                .body = "\x01INTL 1:234/5 2:345/6\r\x01TOPT 0\r\x01" "FMPT 7\r" + longText}));
  writeWholeFile(echo("NET") / "3.msg",
                 storedMessage({.from = "Carl", .to = "Alice Jones", .origNet = 30, .origNode = 40, .destNet = 50,
                                .destNode = 60, .body = "no kludges\r"}));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .akas = {"3:50/60"}, .links = {{"CONF", netmail, "NET"}}});
  writeHarlowHgh(dir.path(), {0});
  ASSERT_EQ(run().exitCode, 0);

  std::vector<Posted> posted = postedMessages(tree, netmail);
  ASSERT_EQ(posted.size(), 4u);
  for (int part = 0; part < 3; ++part) {
    EXPECT_EQ(posted[part].from, "Ally");
    EXPECT_EQ(posted[part].msgNumber, part + 1);
    EXPECT_EQ(posted[part].status, 0x05) << "network and private";
    int expected[8] = {2, 345, 6, 7, 1, 234, 5, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(posted[part].address[i], expected[i]) << i;
  }
  EXPECT_EQ(posted[0].body.substr(0, 7), "line 0\r");
  EXPECT_EQ(std::count(posted[2].body.begin(), posted[2].body.end(), '\r'), 52);
  int aka[8] = {3, 30, 40, 0, 3, 50, 60, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(posted[3].address[i], aka[i]) << i;

  EXPECT_EQ(tree.messagesPosted(alice), 3) << "found through ALIAS.IDX";
  EXPECT_EQ(tree.waitingCount(bob, netmail), 3);
  EXPECT_EQ(tree.waitingCount(alice, netmail), 1);
  EXPECT_EQ(tree.postedCount(), 4);
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{4});
}

TEST_F(WholeRun, ExitCodesOfResetAndTheStartUpChecks) {
  int conference = tree.addConference("Fido Echo", networkConference);
  fs::create_directories(echo("ECHO"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}}});

  // No HARLOW.HGH: reset.exe (ours, on PATH) makes it and the run goes on.
  EXPECT_EQ(run().exitCode, 0);
  EXPECT_EQ(readHarlowHgh(dir.path()).size(), 1u);

  // The final reset.exe's exit code is the run's; 255 when there is none.
  writeWholeFile(dir.path() / "reset.exe", "#!/bin/sh\nexit 7\n");
  fs::permissions(dir.path() / "reset.exe", fs::perms::owner_all);
  EXPECT_EQ(run().exitCode, 7);
  fs::remove(dir.path() / "reset.exe");
  EXPECT_EQ(runBuiltProgram("harlow", dir.path(), "/nonexistent").exitCode, 255);

  // reset.exe failing at start-up: exit code 1 at once, no message.
  writeHarlowHgh(dir.path(), {});
  writeWholeFile(dir.path() / "reset.exe", "#!/bin/sh\nexit 3\n");
  fs::permissions(dir.path() / "reset.exe", fs::perms::owner_all);
  testing_support::ProcessResult failed = run();
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output, "");
  fs::remove(dir.path() / "reset.exe");

  writeHarlowHgh(dir.path(), {0});
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 3, "ECHO"}, {"CONF", 0, "ECHO"}}});
  testing_support::ProcessResult invalid = run();
  EXPECT_EQ(invalid.output, "3 is an invalid local conference!");
  EXPECT_EQ(invalid.exitCode, 1);
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory()});
  EXPECT_EQ(run().output, "No conferences specified!");
}

}  // namespace
