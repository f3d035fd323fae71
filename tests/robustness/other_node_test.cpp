// Harlow meeting another BBS node on the same files: the node (other_node,
// which goes through the program's own shared-file and record code) holds
// a record lock or a stored message open with deny-write for a moment, or
// posts into the conference Harlow is importing into. Harlow waits in its
// one-second steps and finishes; the base stays whole and keeps every
// message of both writers.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "busy_base.h"
#include "child_process.h"
#include "fixture/velmor_tree.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace robustness;
using testing_support::ChildProcess;
using testing_support::TempDir;

namespace {

constexpr const char* otherAuthor = "Other Node";

int headerRecords(const fs::path& bbs) {
  fs::path file = existing(bbs / "MWORK", "M0001.HDR");
  std::error_code error;
  auto size = fs::file_size(file, error);
  return error ? 0 : static_cast<int>(size / headerRecordSize);
}

// Read here, not through VelmorTree, whose constructor lays a fresh tree.
int32_t highestMsgNumber(const fs::path& bbs, int conference) {
  std::string conferences = readFile(existing(bbs / "MWORK", "MCONF.DAT"));
  return load32(conferences, (static_cast<size_t>(conference) - 1) * 1024 + 47);
}

// Starts other_node and waits for its "ready".
void startHolder(ChildProcess& holder) {
  std::optional<std::string> line = holder.readLine(10s);
  ASSERT_EQ(line.value_or("(nothing)"), "ready");
}

void expectEveryMessageOnce(const BaseState& base, int locals, int foreign, int others) {
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  EXPECT_EQ(base.messages.size(), static_cast<size_t>(locals + foreign + others));
  for (int i = 1; i <= locals; ++i) EXPECT_EQ(base.count("Local Author", localSubject(i)), 1) << i;
  for (int i = 1; i <= foreign; ++i) EXPECT_EQ(base.count("Far Away", foreignSubject(i)), 1) << i;
  for (int i = 1; i <= others; ++i)
    EXPECT_EQ(base.count(otherAuthor, std::string(otherAuthor) + " post " + std::to_string(i)), 1) << i;
}

struct HoldCase {
  const char* name;
  const char* mode;   // hold-record or hold-denywrite
  const char* file;   // under BBS for hold-record, under the run directory for hold-denywrite
  int record = 0;
  int size = 0;
};

void PrintTo(const HoldCase& hold, std::ostream* out) { *out << hold.name; }

class HarlowWaitsOutAHold : public ::testing::TestWithParam<HoldCase> {};

// Each hold lasts 2 s from before Harlow starts, and the first thing of its
// kind Harlow touches is held, so a run that took a second or more did wait.
TEST_P(HarlowWaitsOutAHold, AndFinishesTheRun) {
  const HoldCase& hold = GetParam();
  TempDir dir;
  constexpr int locals = 3, foreign = 5;
  buildBusyTree(dir.path(), locals, foreign);
  std::vector<std::string> arguments = {"other_node", hold.mode};
  if (std::string(hold.mode) == "hold-record")
    arguments.insert(arguments.end(), {(dir.path() / "BBS").string(), hold.file, std::to_string(hold.record),
                                       std::to_string(hold.size), "2"});
  else
    arguments.insert(arguments.end(), {(dir.path() / hold.file).string(), "2"});
  ChildProcess holder(arguments, dir.path());
  startHolder(holder);

  ChildProcess harlow({"harlow"}, dir.path());
  std::optional<int> exitCode = harlow.waitOrKill(60s);
  EXPECT_EQ(exitCode, 0) << harlow.output();
  EXPECT_GE(harlow.runTime(), 1000ms) << "Harlow never met the hold";
  EXPECT_LE(harlow.runTime(), 20s);
  EXPECT_EQ(holder.readLine(10s).value_or("(nothing)"), "released");
  EXPECT_EQ(holder.waitOrKill(10s), 0);

  expectEveryMessageOnce(readBase(dir.path() / "BBS", busyConference), locals, foreign, 0);
  EchoState echo = readEcho(dir.path() / "ECHO");
  for (int i = 1; i <= locals; ++i) EXPECT_EQ(echo.count("Local Author", localSubject(i)), 1) << i;
  EXPECT_EQ(echo.partial, 0);
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{locals + foreign});
}

INSTANTIATE_TEST_SUITE_P(Holds, HarlowWaitsOutAHold,
                         ::testing::Values(HoldCase{"SystemRecord", "hold-record", "SYSDAT1.DAT", 1, 4096},
                                           HoldCase{"ConferenceRecord", "hold-record", "MWORK\\MCONF.DAT", 1, 1024},
                                           // The export's search for its first message reads record 2 of 3 first.
                                           HoldCase{"HeaderRecord", "hold-record", "MWORK\\M0001.HDR", 2, 1024},
                                           HoldCase{"StoredMessageDenyWrite", "hold-denywrite", "ECHO/3.MSG"}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// The node posts while Harlow's import stands waiting on a stored message
// the node holds with deny-write, so neither is inside its read-modify-write
// of the message number, the text end or the header count when the other
// writes: the numbers come out in one rising run, and nothing overlaps.
TEST(OtherNodePosting, WhileHarlowImportsIntoTheSameConference) {
  TempDir dir;
  fs::path bbs = dir.path() / "BBS";
  constexpr int locals = 3, foreign = 10, others = 20, heldForeign = 6;
  buildBusyTree(dir.path(), locals, foreign);
  ChildProcess holder({"other_node", "hold-denywrite", (dir.path() / "ECHO" / foreignFile(heldForeign)).string(), "30"},
                      dir.path());
  startHolder(holder);
  ChildProcess harlow({"harlow"}, dir.path());

  // Harlow has posted every stored message before the held one, and stays there.
  int waitingAt = locals + heldForeign - 1;
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       headerRecords(bbs) < waitingAt && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(headerRecords(bbs), waitingAt) << "Harlow did not get to the held message";
  ASSERT_TRUE(harlow.running());

  ChildProcess node({"other_node", "post", bbs.string(), "1", std::to_string(others)}, dir.path());
  node.closeInput();
  EXPECT_EQ(node.waitOrKill(20s), 0);
  EXPECT_EQ(node.output(), "ready\nposted " + std::to_string(waitingAt + 1) + " " + std::to_string(waitingAt + others) + "\n");
  EXPECT_EQ(headerRecords(bbs), waitingAt + others);

  holder.writeLine("release");
  EXPECT_EQ(holder.waitOrKill(10s), 0);
  EXPECT_EQ(harlow.waitOrKill(60s), 0) << harlow.output();

  BaseState base = readBase(bbs, busyConference);
  expectEveryMessageOnce(base, locals, foreign, others);
  for (size_t k = 0; k < base.messages.size(); ++k) EXPECT_EQ(base.messages[k].msgNumber, static_cast<int32_t>(k + 1));
  int total = locals + foreign + others;
  EXPECT_EQ(highestMsgNumber(bbs, busyConference), total);
  // The pointer stops below the node's postings; Harlow's own above them
  // are named in 1.OWN instead.
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{waitingAt});
  EXPECT_EQ(fs::file_size(dir.path() / "1.own"), 8u * (foreign - heldForeign + 1));

  // The next run sends the node's postings out, each once, and none of
  // Harlow's own, and then has no more use for 1.OWN.
  ChildProcess next({"harlow"}, dir.path());
  EXPECT_EQ(next.waitOrKill(60s), 0);
  EchoState echo = readEcho(dir.path() / "ECHO");
  int exported = 0;
  for (int i = 1; i <= others; ++i) {
    int times = echo.count(otherAuthor, std::string(otherAuthor) + " post " + std::to_string(i));
    EXPECT_EQ(times, 1) << i;
    exported += times;
  }
  // Each stored message of the echo directory is still there once, and no
  // copy of it went out.
  for (int i = 1; i <= foreign; ++i) EXPECT_EQ(echo.count("Far Away", foreignSubject(i)), 1) << i;
  std::printf("[ figures  ] other node's network postings exported by the next run: %d of %d\n", exported, others);
  ::testing::Test::RecordProperty("other_node_postings_exported", exported);
  EXPECT_EQ(readBase(bbs, busyConference).messages.size(), static_cast<size_t>(total)) << "nothing came back in";
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{total});
  EXPECT_FALSE(fs::exists(dir.path() / "1.own"));
}

// Whether the base stands between two postings: the conference's counter
// is the last header's number and the text file ends with its text, so
// that neither writer is in the middle of its read-modify-write.
bool betweenPostings(const fs::path& bbs) {
  std::string headers = readFile(existing(bbs / "MWORK", "M0001.HDR"));
  if (headers.size() < headerRecordSize || headers.size() % headerRecordSize != 0) return false;
  size_t last = headers.size() - headerRecordSize;
  auto texts = fs::file_size(existing(bbs / "MWORK", "M0001.TXT"));
  return load32(headers, last + 303) == highestMsgNumber(bbs, busyConference) &&
         static_cast<uintmax_t>(load32(headers, last + 295) + load32(headers, last + 299)) == texts;
}

// A user of the BBS posts a network message while Harlow's long import is
// held (SIGSTOP) between two of its postings: the pointer stays below the
// user's message, so the next run sends it, once, and none of Harlow's own.
TEST(OtherNodePosting, AMessagePostedDuringAPausedImportGoesOutWithTheNextRun) {
  TempDir dir;
  fs::path bbs = dir.path() / "BBS";
  constexpr int foreign = 3000;
  buildBusyTree(dir.path(), 0, foreign);
  ChildProcess harlow({"harlow"}, dir.path());
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       headerRecords(bbs) < 50 && harlow.running() && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(1ms);
  bool held = false;
  for (int attempt = 0; attempt < 1000 && harlow.running() && !held; ++attempt) {
    kill(harlow.pid(), SIGSTOP);
    std::this_thread::sleep_for(2ms);
    held = headerRecords(bbs) < foreign && betweenPostings(bbs);
    if (!held) kill(harlow.pid(), SIGCONT);
  }
  ASSERT_TRUE(held) << "Harlow was never held between two postings of its import";
  int postedBefore = headerRecords(bbs);

  ChildProcess user({"post_message", bbs.string(), "1", "Bbs User", "All", "Posted meanwhile"}, dir.path());
  user.writeLine("A message written while Harlow imports");
  user.closeInput();
  EXPECT_EQ(user.waitOrKill(20s), 0);
  EXPECT_EQ(user.output(), "posted " + std::to_string(postedBefore + 1) + "\n");
  kill(harlow.pid(), SIGCONT);
  EXPECT_EQ(harlow.waitOrKill(60s), 0) << harlow.output();
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{postedBefore});

  ChildProcess next({"harlow"}, dir.path());
  EXPECT_EQ(next.waitOrKill(60s), 0) << next.output();
  EchoState echo = readEcho(dir.path() / "ECHO");
  EXPECT_EQ(echo.count("Bbs User", "Posted meanwhile"), 1);
  int harlowsOwnSent = 0;
  for (int i = 1; i <= foreign; ++i) harlowsOwnSent += echo.count("Far Away", foreignSubject(i)) - 1;
  EXPECT_EQ(harlowsOwnSent, 0);
  std::printf("[ figures  ] held after %d postings; the user's message sent %d time(s), Harlow's own postings sent %d\n",
              postedBefore, echo.count("Bbs User", "Posted meanwhile"), harlowsOwnSent);
  EXPECT_EQ(velmor_fixture::readHarlowHgh(dir.path()), std::vector<int32_t>{foreign + 1});
  EXPECT_FALSE(fs::exists(dir.path() / "1.own"));
  BaseState base = readBase(bbs, busyConference);
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  EXPECT_EQ(base.messages.size(), static_cast<size_t>(foreign + 1)) << "nothing came back in";
}

// Without any coordination, the node posts one message every few
// milliseconds while Harlow imports 200. Nothing in the design keeps two
// appenders apart (the message number, the end of the text file and the
// header count are each read, then written), so this measures what
// happens and prints it; it asserts only what no interleaving can break.
TEST(OtherNodePosting, UncoordinatedAppendsAreMeasured) {
  TempDir dir;
  fs::path bbs = dir.path() / "BBS";
  constexpr int foreign = 200, others = 100;
  buildBusyTree(dir.path(), 0, foreign);
  ChildProcess node({"other_node", "post", bbs.string(), "1", std::to_string(others), "0"}, dir.path());
  startHolder(node);
  ChildProcess harlow({"harlow"}, dir.path());
  // Once Harlow's import has begun.
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       headerRecords(bbs) == 0 && harlow.running() && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(1ms);
  node.writeLine("go");
  EXPECT_EQ(harlow.waitOrKill(60s), 0);
  EXPECT_EQ(node.waitOrKill(60s), 0);

  BaseState base = readBase(bbs, busyConference);
  EXPECT_EQ(fs::file_size(existing(bbs / "MWORK", "M0001.HDR")) % headerRecordSize, 0u);
  int lostForeign = 0, lostOther = 0, sameNumber = 0, textFaults = static_cast<int>(base.faults.size());
  for (int i = 1; i <= foreign; ++i) lostForeign += base.count("Far Away", foreignSubject(i)) == 0;
  for (int i = 1; i <= others; ++i)
    lostOther += base.count(otherAuthor, std::string(otherAuthor) + " post " + std::to_string(i)) == 0;
  std::map<int32_t, int> numbers;
  for (const PostedMessage& message : base.messages) ++numbers[message.msgNumber];
  for (const auto& [number, times] : numbers) sameNumber += times - 1;
  std::printf("[ figures  ] uncoordinated appends: %zu headers, %d of %d foreign and %d of %d node postings lost, "
              "%d headers sharing a number, %d base faults\n",
              base.messages.size(), lostForeign, foreign, lostOther, others, sameNumber, textFaults);
  for (const std::string& fault : base.faults) std::printf("[ figures  ]   %s\n", fault.c_str());
  ::testing::Test::RecordProperty("lost_headers", lostForeign + lostOther);
  ::testing::Test::RecordProperty("shared_numbers", sameNumber);
  ::testing::Test::RecordProperty("base_faults", textFaults);
}

}  // namespace
