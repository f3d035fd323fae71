// Harlow killed with SIGKILL in the middle of long runs over several
// conferences (local messages to export, stored messages to import), then
// run again to the end. Half the kills are timed from outside, at a moment
// drawn over the measured length of an uninterrupted run; the other half
// fall at exact points: HARLOW_FAULT_AFTER_WRITES=k makes the run kill
// itself right after its k-th file change (write, create, link, removal),
// with k drawn over all the changes of a whole run, so every step of the
// export's protocol, of a posting and of the ring saves is hit in turn.
//
// What the pair of runs must leave, whatever the moment: every record file
// whole, every stored message of the echo directories in the base, every
// local message exported exactly once and never posted back, no stored
// message visible that is not whole (checked right after the kill, as a
// tosser would see it) and no temporary left, and at most one stored
// message posted twice per kill. The figures are printed with the seed;
// HARLOW_CRASH_SEED draws the same moments and write counts again (the test
// reads it, the program never does; where a timed moment falls in the run
// still varies with the machine).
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
#include "fixture/crash_states.h"
#include "fixture/velmor_tree.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace robustness;
using testing_support::ChildProcess;

namespace {

constexpr int conferences = 3, locals = 100, foreign = 100;
constexpr int timedTrials = 60, exactTrials = 60, trials = timedTrials + exactTrials;
// Trials run side by side, each in its own copy of the tree.
constexpr int side = 6;
static_assert(timedTrials % side == 0 && exactTrials % side == 0);
// A series takes well under a minute; the budget only keeps a stuck series
// from hanging the test run.
constexpr auto seriesBudget = 400s;

struct Figures {
  int trials = 0;
  int killedMidRun = 0;        // the kill came before the run had ended
  int foreignLost = 0;         // a stored message of the echo directory never posted
  int foreignPostedTwice = 0;  // posted again
  int mostPostedTwiceInATrial = 0;
  int ownImportedBack = 0;     // an export of this run read back in as a new message
  int neverExported = 0;
  int exportedTwice = 0;
  int partialVisible = 0;     // a *.msg that is not whole, seen right after the kill
  int temporariesLeft = 0;    // after the run that follows
  int recordFilesNotWhole = 0;  // ring, pointer or Velmor file of the wrong size after the kill or the rerun
};

std::string seedText(uint64_t seed) { return std::to_string(seed); }

uint64_t chooseSeed() {
  if (const char* given = std::getenv("HARLOW_CRASH_SEED")) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

// A fresh copy of the tree for one trial. (Hard links would be cheaper, but
// region locks belong to the file, and two trials would wait on each other.)
void copyTree(const fs::path& from, const fs::path& to) {
  crash::copyTree(from, to);
  // HARLOW.CFG names the Velmor directory by its full path.
  velmor_fixture::writeHarlowCfg(to, {.velmor = (to / "BBS").string(), .links = busyLinks(conferences)});
}

// As a tosser sees the echo directories right after the kill.
void checkAfterKill(const fs::path& directory, Figures& figures) {
  figures.recordFilesNotWhole += recordFilesNotWhole(directory, conferences);
  for (int c = 1; c <= conferences; ++c) figures.partialVisible += readEcho(directory / busyEcho(c)).partial;
}

// The checks after the second run, and its share of the figures.
void checkTrial(const fs::path& directory, Figures& figures) {
  figures.recordFilesNotWhole += recordFilesNotWhole(directory, conferences);
  for (int c = 1; c <= conferences; ++c) EXPECT_TRUE(fs::exists(existing(directory, std::to_string(c) + ".CRC")));
  EXPECT_EQ(velmor_fixture::readHarlowHgh(directory).size(), static_cast<size_t>(conferences));
  int postedTwice = 0;
  for (int c = 1; c <= conferences; ++c) {
    SCOPED_TRACE("conference " + std::to_string(c));
    BaseState base = readBase(directory / "BBS", c);
    EXPECT_EQ(base.faults, std::vector<std::string>{});
    for (int i = 1; i <= foreign; ++i) {
      int times = base.count("Far Away", foreignSubject(i));
      figures.foreignLost += times == 0;
      postedTwice += std::max(times - 1, 0);
    }
    EchoState echo = readEcho(directory / busyEcho(c));
    for (int i = 1; i <= locals; ++i) {
      figures.ownImportedBack += std::max(base.count("Local Author", localSubject(i)) - 1, 0);
      int exports = echo.count("Local Author", localSubject(i));
      figures.neverExported += exports == 0;
      figures.exportedTwice += exports > 1;
    }
    figures.partialVisible += echo.partial;
    figures.temporariesLeft += echo.temporaries;
  }
  figures.foreignPostedTwice += postedTwice;
  figures.mostPostedTwiceInATrial = std::max(figures.mostPostedTwiceInATrial, postedTwice);
}

void report(const Figures& f, uint64_t seed) {
  std::printf("[ figures  ] seed %s: %d trials (%d killed mid-run), %d conferences of %d local and %d stored "
              "messages; stored messages lost: %d; posted twice: %d (at most %d in one trial); own exports "
              "imported back: %d; never exported: %d; exported twice: %d; stored messages visible not whole: %d; "
              "temporaries left: %d; record files not whole: %d\n",
              seedText(seed).c_str(), f.trials, f.killedMidRun, conferences, locals, foreign, f.foreignLost,
              f.foreignPostedTwice, f.mostPostedTwiceInATrial, f.ownImportedBack, f.neverExported, f.exportedTwice,
              f.partialVisible, f.temporariesLeft, f.recordFilesNotWhole);
  ::testing::Test::RecordProperty("seed", seedText(seed));
  ::testing::Test::RecordProperty("trials", f.trials);
  ::testing::Test::RecordProperty("killed_mid_run", f.killedMidRun);
  ::testing::Test::RecordProperty("stored_lost", f.foreignLost);
  ::testing::Test::RecordProperty("stored_posted_twice", f.foreignPostedTwice);
  ::testing::Test::RecordProperty("own_exports_imported_back", f.ownImportedBack);
  ::testing::Test::RecordProperty("never_exported", f.neverExported);
  ::testing::Test::RecordProperty("exported_twice", f.exportedTwice);
  ::testing::Test::RecordProperty("visible_not_whole", f.partialVisible);
}

// Starts Harlow in each directory at once (two trials share the machine's
// two cores) and waits for all of them, bounded.
// faultAfter: for each run, the file change after which it kills itself
// (none when empty).
std::vector<std::unique_ptr<ChildProcess>> startRuns(const std::vector<fs::path>& directories,
                                                     const std::vector<long>& faultAfter = {}) {
  std::vector<std::unique_ptr<ChildProcess>> runs;
  for (size_t i = 0; i < directories.size(); ++i) {
    std::vector<std::string> environment;
    if (!faultAfter.empty()) environment.push_back("HARLOW_FAULT_AFTER_WRITES=" + std::to_string(faultAfter[i]));
    runs.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{"harlow"}, directories[i], environment));
  }
  return runs;
}

// At least the number of file changes of an uninterrupted run: the first
// power of two at which a run with the fault set is no longer killed.
long changesOfAWholeRun(const fs::path& base, const fs::path& scratch) {
  for (long bound = 1024;; bound *= 2) {
    copyTree(base, scratch);
    std::vector<std::unique_ptr<ChildProcess>> run = startRuns({scratch}, {bound});
    run[0]->waitOrKill(60s);
    if (!run[0]->killedBySignal()) return bound;
  }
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

TEST(Crash, KilledAnywhereAndRunAgainLosesNothingAndDoublesAtMostOne) {
  uint64_t seed = chooseSeed();
  std::printf("[ figures  ] crash series seed %s (HARLOW_CRASH_SEED=%s draws the same kills)\n",
              seedText(seed).c_str(), seedText(seed).c_str());
  std::mt19937_64 random(seed);

  testing_support::TempDir dir;
  fs::path base = dir.path() / "base";
  buildBusyTree(base, locals, foreign, conferences);
  std::vector<fs::path> trialDirectories;
  for (int i = 0; i < side; ++i) trialDirectories.push_back(dir.path() / ("trial" + std::to_string(i)));

  // Uninterrupted runs side by side give the range of the kill moments, and
  // the figures of runs that nothing disturbs: all zero.
  for (const fs::path& trial : trialDirectories) copyTree(base, trial);
  std::vector<std::unique_ptr<ChildProcess>> whole = startRuns(trialDirectories);
  ASSERT_EQ(waitForRuns(whole), std::vector<int>(side, 0));
  std::chrono::milliseconds fullRun{1};
  for (auto& run : whole) fullRun = std::max(fullRun, run->runTime());
  for (const fs::path& trial : trialDirectories) {
    Figures undisturbed;
    checkTrial(trial, undisturbed);
    EXPECT_EQ(undisturbed.foreignPostedTwice + undisturbed.ownImportedBack + undisturbed.neverExported +
                  undisturbed.foreignLost + undisturbed.recordFilesNotWhole,
              0);
  }
  ASSERT_FALSE(HasFailure());
  long changes = changesOfAWholeRun(base, trialDirectories[0]);
  std::printf("[ figures  ] an uninterrupted run takes %lld ms and fewer than %ld file changes\n",
              static_cast<long long>(fullRun.count()), changes);

  std::uniform_int_distribution<long long> moment(0, fullRun.count() * 1000);
  std::vector<std::chrono::microseconds> moments(timedTrials);
  for (auto& m : moments) m = std::chrono::microseconds(moment(random));
  std::uniform_int_distribution<long> change(1, changes);
  std::vector<long> faultAfter(exactTrials);
  for (long& k : faultAfter) k = change(random);

  Figures figures;
  auto seriesStart = std::chrono::steady_clock::now();
  for (int t = 0; t < trials && !HasFailure(); t += side) {
    if (std::chrono::steady_clock::now() - seriesStart > seriesBudget) {
      ADD_FAILURE() << "the series ran out of time after " << t << " trials";
      break;
    }
    SCOPED_TRACE("trials from " + std::to_string(t) + " of seed " + seedText(seed));
    for (const fs::path& trial : trialDirectories) copyTree(base, trial);
    std::vector<std::unique_ptr<ChildProcess>> runs;
    if (t < timedTrials) {
      runs = startRuns(trialDirectories);
      killAt(runs, std::vector<std::chrono::microseconds>(moments.begin() + t, moments.begin() + t + side));
    } else {
      auto first = faultAfter.begin() + (t - timedTrials);
      runs = startRuns(trialDirectories, std::vector<long>(first, first + side));
      waitForRuns(runs);
    }
    for (auto& run : runs) figures.killedMidRun += run->killedBySignal();
    for (const fs::path& trial : trialDirectories) checkAfterKill(trial, figures);
    runs = startRuns(trialDirectories);
    ASSERT_EQ(waitForRuns(runs), std::vector<int>(side, 0)) << "the run after the kill";
    for (const fs::path& trial : trialDirectories) checkTrial(trial, figures);
    figures.trials += side;
  }
  report(figures, seed);
  EXPECT_GE(figures.trials, trials);
  EXPECT_EQ(figures.foreignLost, 0);
  EXPECT_LE(figures.mostPostedTwiceInATrial, 1);
  EXPECT_EQ(figures.ownImportedBack, 0);
  EXPECT_EQ(figures.neverExported, 0);
  EXPECT_EQ(figures.exportedTwice, 0);
  EXPECT_EQ(figures.partialVisible, 0);
  EXPECT_EQ(figures.temporariesLeft, 0);
  EXPECT_EQ(figures.recordFilesNotWhole, 0);
}

}  // namespace
