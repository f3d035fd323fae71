// crashmail finds duplicates by MSGID alone. A Harlow message that goes out
// twice (exported again after a crash) reaches the uplink twice; with
// MSGID=YES both copies carry the same MSGID and the uplink's crashmail
// takes the second for a duplicate, without it both are tossed.
#include <gtest/gtest.h>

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
using namespace testing_support;
using namespace velmor_fixture;

class MsgidDupe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CrashmailPeer::available()) GTEST_SKIP() << "crashmail is not installed";
    tree.writeSystem("Joe Sysop");
    echo = tree.addConference("Fido Echo", networkConference);
    ours.emplace(dir.path() / "cm", CrashmailSetup{.areas = {{"TEST.ECHO", echoDir}}});
    uplink.emplace(dir.path() / "uplink", CrashmailSetup{.aka = "1:234/6", .uplink = "1:234/5",
                                                         .areas = {{"TEST.ECHO", uplinkEchoDir}}});
  }

  // Exports one local message, then once more as after a crash that came
  // after its file was published and before the pointer passed it; our
  // crashmail packs both copies, the uplink's tosses them.
  void sendTwice(const std::string& msgidSwitch) {
    tree.appendMessage(echo, {.from = "John Smith", .subject = "Twice", .lines = {"Sent twice"},
                              .status = networkMessage});
    writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .tagline = "Velmor Test BBS",
                                .links = {{"CONF", echo, echoDir.string()}}, .extraLines = {msgidSwitch}});
    for (int copy = 0; copy < 2; ++copy) {
      writeHarlowHgh(dir.path(), {0});
      ProcessResult result = runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR);
      ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    ASSERT_EQ(storedMessageFiles(echoDir).size(), 2u);
    ASSERT_EQ(ours->scan(), 0) << ours->logText();
    std::vector<OutboundPacket> packets = ours->outboundPackets();
    ASSERT_FALSE(packets.empty()) << ours->logText();
    for (const OutboundPacket& packet : packets) {
      if (packet.path.extension() != ".pkt") continue;
      uplink->placeInbound(packet.bytes);
    }
    ASSERT_EQ(uplink->toss(), 0) << uplink->logText();
    ASSERT_TRUE(uplink->inboundFiles().empty()) << uplink->logText();
  }

  TempDir dir;
  VelmorTree tree{dir.path() / "BBS"};
  fs::path echoDir = dir.path() / "echo" / "test";
  fs::path uplinkEchoDir = dir.path() / "uplink-echo";
  int echo = 0;
  std::optional<CrashmailPeer> ours, uplink;
};

TEST_F(MsgidDupe, TheSecondCopyIsADuplicateForCrashmail) {
  ASSERT_NO_FATAL_FAILURE(sendTwice("MSGID=YES"));
  std::string first = readWholeFile(storedMessageFiles(echoDir)[0]);
  std::string second = readWholeFile(storedMessageFiles(echoDir)[1]);
  size_t at = first.find("\x01MSGID: 1:234/5 ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(second.find(first.substr(at, first.find('\r', at) - at)), at) << "the same MSGID in both copies";
  EXPECT_EQ(storedMessageFiles(uplinkEchoDir).size(), 1u) << uplink->logText();
  EXPECT_EQ(uplink->badAreaFiles().size(), 1u) << uplink->logText();
}

TEST_F(MsgidDupe, WithoutMsgidBothCopiesAreTossed) {
  ASSERT_NO_FATAL_FAILURE(sendTwice("MSGID=NO"));
  EXPECT_EQ(storedMessageFiles(uplinkEchoDir).size(), 2u) << uplink->logText();
  EXPECT_TRUE(uplink->badAreaFiles().empty()) << uplink->logText();
}

}  // namespace
