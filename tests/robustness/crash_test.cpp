// Harlow killed with SIGKILL at random moments of a long run (300 local
// messages to export, 300 stored messages to import), then run again to
// the end. Whatever the moment, the record files stay well formed, every
// header's text is there, every stored message of the echo directory is in
// the base and no local message goes out twice. What a kill may cost is
// counted and printed: messages posted twice, messages never exported.
//
// The moments are drawn from a seeded generator over the measured length
// of an uninterrupted run; the seed is printed, and HARLOW_CRASH_SEED
// draws the same moments again (the test reads it, the program never
// does; where a moment falls in the run still varies with the machine).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>
#include <string>
#include <thread>

#include "busy_base.h"
#include "child_process.h"
#include "fixture/velmor_tree.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace robustness;
using testing_support::ChildProcess;

namespace {

constexpr int locals = 300, foreign = 300, trials = 100;
// Trials run two at a time, each in its own copy of the tree.
constexpr int side = 2;
static_assert(trials % side == 0);
// A series takes under a minute even under the sanitizers on two cores; the
// budget only keeps a stuck series from hanging the test run.
constexpr auto seriesBudget = 400s;

struct Figures {
  int trials = 0;
  int killedMidRun = 0;        // the kill came before the run had ended
  int foreignPostedTwice = 0;  // a stored message of the echo directory posted again
  int ownImportedBack = 0;     // an export of this run read back in as a new message
  int neverExported = 0;
  int exportedTwice = 0;
  int partialStoredMessages = 0;  // left by an export cut off before its text
  int ringsLost = 0;              // the kill left a ring that held values short
};

std::string seedText(uint64_t seed) { return std::to_string(seed); }

uint64_t chooseSeed() {
  if (const char* given = std::getenv("HARLOW_CRASH_SEED")) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

// Copies a file leaving its all-zero blocks as holes: the user indexes are
// 8 MB of mostly free slots, and every trial copies them.
void copySparse(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> block(65536), zeros(65536);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    auto got = static_cast<size_t>(in.gcount());
    if (std::memcmp(block.data(), zeros.data(), got) == 0)
      out.seekp(static_cast<std::streamoff>(got), std::ios::cur);
    else
      out.write(block.data(), static_cast<std::streamsize>(got));
  }
  out.close();
  fs::resize_file(to, fs::file_size(from));
}

// A fresh copy of the tree for one trial. (Hard links would be cheaper, but
// region locks belong to the file, and two trials would wait on each other.)
void copyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory())
      fs::create_directories(target);
    else
      copySparse(entry.path(), target);
  }
  // HARLOW.CFG names the Velmor directory by its full path.
  velmor_fixture::writeHarlowCfg(to, {.velmor = (to / "BBS").string(), .links = {{"CONF", busyConference, "ECHO"}}});
}

uintmax_t sizeOf(const fs::path& directory, const std::string& upperName) {
  std::error_code error;
  uintmax_t size = fs::file_size(existing(directory, upperName), error);
  return error ? 0 : size;
}

// The checks after the second run, and its share of the figures.
void checkTrial(const fs::path& directory, Figures& figures) {
  fs::path bbs = directory / "BBS";
  EXPECT_EQ(sizeOf(bbs, "SYSDAT1.DAT"), 4096u);
  EXPECT_EQ(sizeOf(bbs / "MWORK", "MCONF.DAT"), 1024u);
  EXPECT_EQ(sizeOf(bbs / "MWORK", "USERS.DAT"), 1024u);
  EXPECT_EQ(sizeOf(bbs / "MWORK", "USERS.SPM"), 13u);
  EXPECT_EQ(sizeOf(directory, "1.CRC"), 20004u);
  EXPECT_EQ(velmor_fixture::readHarlowHgh(directory).size(), 1u) << "one entry per conference";
  EXPECT_EQ(sizeOf(directory, "HARLOW.HGH"), 4u);

  BaseState base = readBase(bbs, busyConference);
  EXPECT_EQ(base.faults, std::vector<std::string>{});
  for (int i = 1; i <= foreign; ++i) {
    int times = base.count("Far Away", foreignSubject(i));
    EXPECT_GE(times, 1) << foreignSubject(i) << " never reached the base";
    figures.foreignPostedTwice += std::max(times - 1, 0);
  }
  EchoState echo = readEcho(directory / "ECHO");
  for (int i = 1; i <= locals; ++i) {
    int times = base.count("Local Author", localSubject(i));
    EXPECT_GE(times, 1) << localSubject(i);
    figures.ownImportedBack += std::max(times - 1, 0);
    int exports = echo.count("Local Author", localSubject(i));
    figures.neverExported += exports == 0;
    figures.exportedTwice += exports > 1;
    EXPECT_LE(exports, 1) << localSubject(i) << " exported twice";
  }
  figures.partialStoredMessages += echo.partial;
}

void report(const Figures& f, uint64_t seed) {
  std::printf("[ figures  ] seed %s: %d trials (%d killed mid-run); posted twice: %d stored messages, "
              "%d own exports imported back; never exported: %d; exported twice: %d; "
              "stored messages left without text: %d; ring files cut short by the kill: %d\n",
              seedText(seed).c_str(), f.trials, f.killedMidRun, f.foreignPostedTwice, f.ownImportedBack,
              f.neverExported, f.exportedTwice, f.partialStoredMessages, f.ringsLost);
  ::testing::Test::RecordProperty("seed", seedText(seed));
  ::testing::Test::RecordProperty("trials", f.trials);
  ::testing::Test::RecordProperty("killed_mid_run", f.killedMidRun);
  ::testing::Test::RecordProperty("stored_posted_twice", f.foreignPostedTwice);
  ::testing::Test::RecordProperty("own_exports_imported_back", f.ownImportedBack);
  ::testing::Test::RecordProperty("never_exported", f.neverExported);
  ::testing::Test::RecordProperty("exported_twice", f.exportedTwice);
  ::testing::Test::RecordProperty("stored_messages_without_text", f.partialStoredMessages);
  ::testing::Test::RecordProperty("rings_cut_short", f.ringsLost);
}

// Starts Harlow in each directory at once (two trials share the machine's
// two cores) and waits for all of them, bounded.
std::vector<std::unique_ptr<ChildProcess>> startRuns(const std::vector<fs::path>& directories) {
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (const fs::path& directory : directories)
    runs.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{"harlow"}, directory));
  return runs;
}

std::vector<int> waitForRuns(std::vector<std::unique_ptr<ChildProcess>>& runs) {
  std::vector<int> codes;
  for (auto& run : runs) codes.push_back(run->waitOrKill(60s).value_or(-2));
  return codes;
}

// Kills each run at its own moment after its start.
void killAt(std::vector<std::unique_ptr<ChildProcess>>& runs, const std::vector<std::chrono::microseconds>& moments) {
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return moments[a] < moments[b]; });
  auto start = std::chrono::steady_clock::now();
  for (size_t i : order) {
    std::this_thread::sleep_until(start + moments[i]);
    runs[i]->killGroup(SIGKILL);
  }
  for (auto& run : runs) run->waitOrKill(10s);
}

TEST(Crash, KilledAtRandomMomentsAndRunAgainLosesNothingStored) {
  uint64_t seed = chooseSeed();
  std::printf("[ figures  ] crash series seed %s (HARLOW_CRASH_SEED=%s draws the same kill moments)\n",
              seedText(seed).c_str(), seedText(seed).c_str());
  std::mt19937_64 random(seed);

  testing_support::TempDir dir;
  fs::path base = dir.path() / "base";
  buildBusyTree(base, locals, foreign);
  std::vector<fs::path> trialDirectories;
  for (int i = 0; i < side; ++i) trialDirectories.push_back(dir.path() / ("trial" + std::to_string(i)));

  // Uninterrupted runs side by side give the range of the kill moments, and
  // the figures of runs that nothing disturbs: all zero.
  for (const fs::path& trial : trialDirectories) copyTree(base, trial);
  std::vector<std::unique_ptr<ChildProcess>> whole = startRuns(trialDirectories);
  ASSERT_EQ(waitForRuns(whole), std::vector<int>(side, 0));
  std::chrono::milliseconds fullRun{1};
  for (auto& run : whole) fullRun = std::max(fullRun, run->runTime());
  std::printf("[ figures  ] an uninterrupted run takes %lld ms\n", static_cast<long long>(fullRun.count()));
  for (const fs::path& trial : trialDirectories) {
    Figures undisturbed;
    checkTrial(trial, undisturbed);
    EXPECT_EQ(undisturbed.foreignPostedTwice + undisturbed.ownImportedBack + undisturbed.neverExported, 0);
  }
  ASSERT_FALSE(HasFailure());

  std::uniform_int_distribution<long long> moment(0, fullRun.count() * 1000);
  std::vector<std::chrono::microseconds> moments(trials);
  for (auto& m : moments) m = std::chrono::microseconds(moment(random));

  Figures figures;
  auto seriesStart = std::chrono::steady_clock::now();
  for (int t = 0; t < trials && !HasFailure(); t += side) {
    if (std::chrono::steady_clock::now() - seriesStart > seriesBudget) {
      ADD_FAILURE() << "the series ran out of time after " << t << " trials";
      break;
    }
    SCOPED_TRACE("trials from " + std::to_string(t) + " of seed " + seedText(seed));
    for (const fs::path& trial : trialDirectories) copyTree(base, trial);
    std::vector<std::unique_ptr<ChildProcess>> runs = startRuns(trialDirectories);
    killAt(runs, std::vector<std::chrono::microseconds>(moments.begin() + t, moments.begin() + t + side));
    for (auto& run : runs) figures.killedMidRun += run->killedBySignal();
    for (const fs::path& trial : trialDirectories) {
      // Short before the export had moved the pointer, the ring was still
      // the empty one made at the start; short afterwards, values were lost.
      std::vector<int32_t> pointers = velmor_fixture::readHarlowHgh(trial);
      if (fs::exists(existing(trial, "1.CRC")) && sizeOf(trial, "1.CRC") != 20004u && !pointers.empty() &&
          pointers[0] > 0)
        ++figures.ringsLost;
    }
    runs = startRuns(trialDirectories);
    ASSERT_EQ(waitForRuns(runs), std::vector<int>(side, 0)) << "the run after the kill";
    for (const fs::path& trial : trialDirectories) checkTrial(trial, figures);
    figures.trials += side;
  }
  report(figures, seed);
  EXPECT_GE(figures.trials, trials);
  EXPECT_EQ(figures.exportedTwice, 0);
}

}  // namespace
