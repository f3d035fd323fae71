// crashmail working on the same echo directory while Harlow runs, with the
// writer paused (SIGSTOP, then SIGCONT) at random moments so that the
// reader meets its files at every stage. crashmail takes no locks, so only
// the way the files are written keeps the two apart: Harlow publishes each
// stored message whole under its name, and leaves a file a tosser is still
// writing for its next run.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "fixture/crashmail_peer.h"
#include "harlow_process.h"
#include "robustness/busy_base.h"
#include "robustness/child_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace robustness;
using namespace testing_support;

namespace {

const NodeAddress kUs{1, 234, 5, 0};
const NodeAddress kUplink{1, 234, 6, 0};

uint64_t seedFromEnvironment() {
  if (const char* given = std::getenv("HARLOW_CRASH_SEED")) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

// Stops the process group for a few milliseconds now and then until it ends.
void pauseNowAndThen(pid_t group, std::mt19937_64& random, const std::function<bool()>& running,
                     const std::function<void()>& meanwhile) {
  std::uniform_int_distribution<int> pause(0, 30);
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    ::kill(-group, SIGSTOP);
    meanwhile();
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    ::kill(-group, SIGCONT);
    meanwhile();
  }
}

class BesideTosser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CrashmailPeer::available()) GTEST_SKIP() << "crashmail is not installed";
    seed = seedFromEnvironment();
    random.seed(seed);
    std::printf("[ figures  ] seed %llu\n", static_cast<unsigned long long>(seed));
  }
  void makePeer() {
    peer.emplace(dir.path() / "cm", CrashmailSetup{.areas = {{"TEST.ECHO", dir.path() / "ECHO"}}});
  }

  TempDir dir;
  uint64_t seed = 0;
  std::mt19937_64 random;
  std::optional<CrashmailPeer> peer;
};

// SCAN, again and again, while Harlow exports (and is paused at random):
// every local message is packed once, whole.
TEST_F(BesideTosser, ScanWhileHarlowExportsPacksEachMessageOnceAndWhole) {
  constexpr int locals = 1500;
  buildBusyTree(dir.path(), locals, 0);
  makePeer();
  ChildProcess harlow({"harlow"}, dir.path());
  // crashmail names its packets by the time, so each scan's are taken away
  // before the next can reuse a name.
  std::vector<PacketMessage> scanned;
  auto scan = [&] {
    peer->scan();
    for (PacketMessage& message : peer->outboundMessages()) scanned.push_back(std::move(message));
    peer->clearOutbound();
  };
  int scans = 0;
  pauseNowAndThen(
      harlow.pid(), random, [&] { return !harlow.waitFor(0ms).has_value(); },
      [&] {
        scan();
        ++scans;
      });
  ASSERT_EQ(harlow.waitOrKill(60s), 0) << harlow.output();
  scan();

  std::map<std::string, int> packed;
  int cut = 0;
  for (const PacketMessage& message : scanned) {
    ++packed[message.subject];
    std::string expected = "Local text number " + message.subject.substr(6) + "\r\nsecond line\r\n";
    cut += message.text.find(expected) == std::string::npos || message.text.find(" * Origin: ") == std::string::npos;
  }
  int twice = 0, never = 0;
  for (int i = 1; i <= locals; ++i) {
    int times = packed[localSubject(i)];
    twice += times > 1;
    never += times == 0;
  }
  std::printf("[ figures  ] %d scans beside the export of %d messages: packed cut or empty %d, twice %d, never %d\n",
              scans, locals, cut, twice, never);
  EXPECT_EQ(cut + twice + never, 0);
}

// TOSS of a few packets, paused at random, while Harlow imports again and
// again: every message is posted once, whole.
TEST_F(BesideTosser, TossWhileHarlowImportsPostsEachMessageOnceAndWhole) {
  constexpr int messages = 3000, perPacket = 100;
  buildBusyTree(dir.path(), 0, 0);
  makePeer();
  for (int first = 1; first <= messages; first += perPacket) {
    Packet packet = makePacket(kUplink, kUs, {});
    for (int i = first; i < first + perPacket; ++i)
      packet.messages.push_back(makeEchomail(
          {.area = "TEST.ECHO", .orig = kUplink, .dest = kUs, .fromUserName = "Far Away", .toUserName = "All",
           .subject = "Tossed " + std::to_string(i), .dateTime = "15 Feb 24  10:30:00",
           .body = crLines({"\x01MSGID: 1:234/6 " + std::to_string(10000000 + i), "Tossed text number " + std::to_string(i),
                            std::string(60, 'x'), "--- X", " * Origin: Up (1:234/6)"})}));
    peer->placeInbound(writePacket(packet));
  }
  pid_t toss = peer->start("TOSS");
  ASSERT_GT(toss, 0);
  int harlowRuns = 0;
  pauseNowAndThen(
      toss, random, [&] { return waitpid(toss, nullptr, WNOHANG) == 0; },
      [&] {
        EXPECT_EQ(runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR).exitCode, 0);
        ++harlowRuns;
      });
  ::kill(-toss, SIGCONT);
  CrashmailPeer::finish(toss);  // already reaped when the loop saw it end
  EXPECT_EQ(runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR).exitCode, 0);
  EXPECT_TRUE(peer->inboundFiles().empty()) << peer->logText();

  BaseState base = readBase(dir.path() / "BBS", busyConference);
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  int cut = 0, twice = 0, never = 0;
  for (const PostedMessage& message : base.messages) {
    std::string expected =
        "Tossed text number " + message.subject.substr(7) + "\r" + std::string(60, 'x') + "\r--- X\r * Origin: Up";
    cut += message.text.find(expected) == std::string::npos;
  }
  for (int i = 1; i <= messages; ++i) {
    int times = base.count("Far Away", "Tossed " + std::to_string(i));
    twice += times > 1;
    never += times == 0;
  }
  std::printf("[ figures  ] %d Harlow runs beside the toss of %d messages: posted cut %d, twice %d, never %d\n",
              harlowRuns, messages, cut, twice, never);
  EXPECT_EQ(cut + twice + never, 0);
}

}  // namespace
