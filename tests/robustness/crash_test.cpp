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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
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
// The whole series stays well inside three minutes; a slow machine runs
// fewer trials rather than more time, and says so.
constexpr auto seriesBudget = 120s;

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

void copyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  // HARLOW.CFG names the Velmor directory by its full path.
  velmor_fixture::writeHarlowCfg(to, {.velmor = (to / "BBS").string(), .links = {{"CONF", busyConference, "ECHO"}}});
}

int runToEnd(const fs::path& directory) {
  ChildProcess harlow({"harlow"}, directory);
  return harlow.waitOrKill(60s).value_or(-2);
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

TEST(Crash, KilledAtRandomMomentsAndRunAgainLosesNothingStored) {
  uint64_t seed = chooseSeed();
  std::printf("[ figures  ] crash series seed %s (HARLOW_CRASH_SEED=%s draws the same kill moments)\n", seedText(seed).c_str(),
              seedText(seed).c_str());
  std::mt19937_64 random(seed);

  testing_support::TempDir dir;
  fs::path base = dir.path() / "base", trial = dir.path() / "trial";
  buildBusyTree(base, locals, foreign);

  // One uninterrupted run gives the range of the kill moments, and the
  // figures of a run that nothing disturbs: all zero.
  copyTree(base, trial);
  ChildProcess whole({"harlow"}, trial);
  ASSERT_EQ(whole.waitOrKill(60s), 0) << whole.output();
  auto fullRun = whole.runTime();
  std::printf("[ figures  ] an uninterrupted run takes %lld ms\n", static_cast<long long>(fullRun.count()));
  Figures undisturbed;
  checkTrial(trial, undisturbed);
  EXPECT_EQ(undisturbed.foreignPostedTwice + undisturbed.ownImportedBack + undisturbed.neverExported, 0);
  ASSERT_FALSE(HasFailure());

  Figures figures;
  auto seriesStart = std::chrono::steady_clock::now();
  std::uniform_int_distribution<long long> moment(0, std::max<long long>(fullRun.count() * 1000, 1));
  for (int t = 0; t < trials && !HasFailure(); ++t) {
    if (std::chrono::steady_clock::now() - seriesStart > seriesBudget) {
      ADD_FAILURE() << "the series ran out of time after " << t << " trials";
      break;
    }
    SCOPED_TRACE("trial " + std::to_string(t) + " of seed " + seedText(seed));
    copyTree(base, trial);
    auto delay = std::chrono::microseconds(moment(random));
    {
      ChildProcess harlow({"harlow"}, trial);
      std::this_thread::sleep_for(delay);
      harlow.killGroup(SIGKILL);
      harlow.waitOrKill(10s);
      figures.killedMidRun += harlow.killedBySignal();
    }
    // Short before the export had moved the pointer, the ring was still the
    // empty one made at the start; short afterwards, values were lost.
    std::vector<int32_t> pointers = velmor_fixture::readHarlowHgh(trial);
    if (fs::exists(existing(trial, "1.CRC")) && sizeOf(trial, "1.CRC") != 20004u && !pointers.empty() && pointers[0] > 0)
      ++figures.ringsLost;
    ASSERT_EQ(runToEnd(trial), 0);
    checkTrial(trial, figures);
    ++figures.trials;
  }
  report(figures, seed);
  EXPECT_EQ(figures.exportedTwice, 0);
}

}  // namespace
