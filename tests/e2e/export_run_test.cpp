// Whole runs that check exported stored messages byte for byte: netmail
// with points, a fake-address link, high-ASCII filtering, file numbering and
// the high message pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::storedMessageBytes;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

// The tail expected after a message's text. Its address has to agree with the one run() writes
// into HARLOW.CFG.
const std::string origin = "\r\n--- Harlow v11.0\r\n * Origin: Fixture BBS (2:250/1.3)\r\n";

class ExportRun : public ::testing::Test {
 protected:
  ExportRun() : tree(dir.path() / "BBS") {
    tree.writeSystem("Joe Sysop");
    // The links below spell this directory ECHO\MAIL, echo\MAIL and Echo\Mail, so the exports
    // succeed only if names are matched without regard to case.
    fs::create_directories(dir.path() / "echo" / "mail");  // lower case on disk
  }
  // Rewrites the configuration and the pointers on every call but leaves messages and exported
  // files alone, so a test can run again on the same tree from another pointer.
  testing_support::ProcessResult run(const std::vector<Link>& links, std::vector<int32_t> pointers) {
    writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .address = "2:250/1.3", .fakeAddress = "2:250/99.4", .links = links});
    writeHarlowHgh(dir.path(), pointers);
    return runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR);
  }
  std::string exported(int number) { return readWholeFile(dir.path() / "echo" / "mail" / (std::to_string(number) + ".msg")); }

  // Declared before tree because members are initialised in this order and the constructor builds
  // tree from dir.path().
  TempDir dir;
  VelmorTree tree;
};

TEST_F(ExportRun, NetmailWithPointsAndCrash) {
  int netmail = tree.addConference("Netmail", netmailConference);
  // Netmail goes out whatever its network bit; bit 3 keeps a message home.
  tree.appendMessage(netmail, {.from = "Sysop", .to = "Bob", .subject = "Hi", .dateText = "13/07/96 08:05",
                               .lines = {"Text"}, .status = crashMessage | privateMessage, .toAddress = {3, 30, 40, 5}});
  tree.appendMessage(netmail, {.lines = {"stays"}, .status = noExportMessage});
  ASSERT_EQ(run({{"CONF", netmail, "ECHO\\MAIL"}}, {0}).exitCode, 0);
  // The numbers after the date follow from 3:30/40.5 as destination and 2:250/1.3 as origin: nodes
  // 40 and 1, nets 250 and 30, zones 3 and 2, points 5 and 3. The date 13/07/96 is read month
  // first; month 13 has no name, so three zero bytes stand in its place, and the explicit length
  // 20 keeps them in the string. The literal is split before FMPT because F is a hex digit and
  // would join the \x01 escape.
  std::string expected = storedMessageBytes({"Joe Sysop", "Bob", "Hi", std::string("07 \0\0\0 96  08:05:00\0", 20), 40, 1, 250, 30, 3, 2, 5, 3,
                                             0x0100 | 0x0001 | 0x0002 | 0x0080},
                                            "\x01INTL 3:30/40 2:250/1\r\x01TOPT 5\r\x01" "FMPT 3\r\x01PID: Harlow v11.0\rText\r\n" + origin);
  EXPECT_EQ(exported(2), expected);
  EXPECT_FALSE(fs::exists(dir.path() / "echo" / "mail" / "3.msg"));
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{2}) << "the pointer moved past the message kept home";
}

TEST_F(ExportRun, FakeAddressLinkAndHighAsciiFilter) {
  int gate = tree.addConference("Gate", 0);
  int plain = tree.addConference("Plain", networkConference);
  tree.appendMessage(gate, {.from = "Ann", .to = "Partner", .subject = "S", .lines = {"caf\xE9"}, .status = networkMessage});
  tree.appendMessage(plain, {.from = "Ann", .to = "All", .subject = "S", .lines = {"caf\xE9", "next"}, .status = networkMessage});
  // Both links share one directory, so their exports are numbered in turn: 2.msg for the gate,
  // 3.msg for the plain conference.
  ASSERT_EQ(run({{"ICONF", gate, "echo\\MAIL"}, {"CONF", plain, "Echo\\Mail"}}, {0, 0}).exitCode, 0);
  // The destination is the partner's fake address 2:250/99.4, giving node 99 and point 4. The byte
  // \xE9 survives on this ICONF link, whereas the CONF link below turns it into an asterisk.
  std::string gateExpected = storedMessageBytes({"Ann", "Partner", "S", std::string("15 Jan 94  10:30:00\0", 20), 99, 1, 250, 250, 2, 2, 4, 3,
                                                 0x0100 | 0x0001 | 0x0080},
                                                "\x01INTL 2:250/99 2:250/1\r\x01TOPT 4\r\x01" "FMPT 3\r\x01PID: Harlow v11.0\rcaf\xE9\r\n" + origin);
  EXPECT_EQ(exported(2), gateExpected);
  std::string plainFile = exported(3);
  EXPECT_NE(plainFile.find("\x01INTL 0:250/1 0:250/1\r\x01PID: Harlow v11.0\rcaf*\r\nnext\r\n\r\n--- Harlow"),
            std::string::npos);
}

TEST_F(ExportRun, NumberingAndThePointer) {
  int echo = tree.addConference("Echo", networkConference);
  // These become messages 1 to 3, so the pointer 2 in the first run leaves just m2 to export.
  for (int i = 0; i < 3; ++i) tree.appendMessage(echo, {.lines = {"m" + std::to_string(i)}, .status = networkMessage});
  writeWholeFile(dir.path() / "echo" / "mail" / "7.msg", "");
  writeWholeFile(dir.path() / "echo" / "mail" / "12.MSG", "");
  writeWholeFile(dir.path() / "echo" / "mail" / "a99.msg", "");
  // The export numbers past 12 and passes the letter name by; so does the
  // import.
  testing_support::ProcessResult first = run({{"CONF", echo, "ECHO\\MAIL"}}, {2});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.output, "");
  EXPECT_NE(exported(13).find("m2\r\n"), std::string::npos) << "only the message above the pointer, after 12";
  EXPECT_FALSE(fs::exists(dir.path() / "echo" / "mail" / "14.msg"));

  // The largest int32_t value: no message can lie above it, and adding one to it would overflow.
  // Nothing is exported and the pointer keeps its value.
  ASSERT_EQ(run({{"CONF", echo, "ECHO\\MAIL"}}, {2147483647}).exitCode, 0);
  EXPECT_FALSE(fs::exists(dir.path() / "echo" / "mail" / "14.msg"));
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{2147483647});

  // All three messages go out again, as 14, 15 and 16, because 13.msg from the first run is still
  // there; the pointer then ends at 3, the last message.
  ASSERT_EQ(run({{"CONF", echo, "ECHO\\MAIL"}}, {-5}).exitCode, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "echo" / "mail" / "16.msg")) << "a negative pointer examines everything";
  EXPECT_FALSE(fs::exists(dir.path() / "echo" / "mail" / "17.msg"));
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{3});
}

}  // namespace
