// Power cuts, explored: one whole run of Harlow is recorded (every write,
// truncate, create, link, removal and sync it asks of the file system, with
// its bytes), crash states are built from it under the persistence model
// of fixture/crash_states.h, Harlow runs again to the end on each, and the
// outcome is judged against the recorded run, which is also the clean run
// of the same input. The tree: two conferences of 60 local and 60 stored
// messages, every tenth stored one long enough to be posted in parts.
//
// The figures are printed with the seed and the worst state.
// HARLOW_CRASH_SEED draws the same states again; HARLOW_CRASH_STATES sets
// how many (500 by default, about a minute).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixture/crash_states.h"
#include "fixture/velmor_tree.h"
#include "platform/recording_system.h"
#include "platform/system.h"
#include "robustness/busy_base.h"
#include "robustness/child_process.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using namespace robustness;
namespace fs = std::filesystem;
using testing_support::ChildProcess;

constexpr int conferences = 2, locals = 60, foreign = 60;
constexpr int side = 4;  // runs side by side

uint64_t envNumber(const char* name, uint64_t otherwise) {
  const char* given = std::getenv(name);
  return given && *given ? std::strtoull(given, nullptr, 10) : otherwise;
}

// Long enough for three parts of 199 lines.
std::string longBody(int i) {
  std::string body;
  for (int line = 1; line <= 450; ++line)
    body += "Long foreign text " + std::to_string(i) + " line " + std::to_string(line) + "\r\n";
  return body;
}

void buildTree(const fs::path& root) {
  buildBusyTree(root, locals, foreign, conferences);
  for (int c = 1; c <= conferences; ++c)
    for (int i = 10; i <= foreign; i += 10)
      testing_support::writeWholeFile(root / busyEcho(c) / foreignFile(i),
                                      storedMessage("Far Away", foreignSubject(i), longBody(i)));
}

void pointConfigAt(const fs::path& root) {
  velmor_fixture::writeHarlowCfg(root, {.velmor = (root / "BBS").string(), .links = busyLinks(conferences)});
}

struct Outcome {
  std::vector<BaseState> bases;
  std::vector<EchoState> echoes;
};

Outcome readOutcome(const fs::path& root) {
  Outcome outcome;
  for (int c = 1; c <= conferences; ++c) {
    outcome.bases.push_back(readBase(root / "BBS", c));
    outcome.echoes.push_back(readEcho(root / busyEcho(c)));
  }
  return outcome;
}

struct Figures {
  int states = 0;
  int storedLost = 0, postedTwice = 0, ownPostedBack = 0;
  int neverExported = 0, exportedTwice = 0, receivedExportedBack = 0;
  int visibleNotWhole = 0, recordFilesNotWhole = 0, baseFaults = 0, runsFailed = 0;
  int statesLosing = 0;
  int mostTwiceInAState = 0;  // posted twice or exported twice, in one state
  int score() const {
    return 1000 * (storedLost + neverExported + visibleNotWhole + recordFilesNotWhole + baseFaults + runsFailed +
                   ownPostedBack) +
           postedTwice + exportedTwice + receivedExportedBack;
  }
  void add(const Figures& f) {
    states += f.states;
    storedLost += f.storedLost;
    postedTwice += f.postedTwice;
    ownPostedBack += f.ownPostedBack;
    neverExported += f.neverExported;
    exportedTwice += f.exportedTwice;
    receivedExportedBack += f.receivedExportedBack;
    visibleNotWhole += f.visibleNotWhole;
    recordFilesNotWhole += f.recordFilesNotWhole;
    baseFaults += f.baseFaults;
    runsFailed += f.runsFailed;
    statesLosing += f.statesLosing;
    mostTwiceInAState = std::max(mostTwiceInAState, f.mostTwiceInAState);
  }
  std::string text() const {
    char line[600];
    std::snprintf(line, sizeof line,
                  "%d states; stored messages lost: %d (in %d states); posted twice: %d; own exports posted back: "
                  "%d; local messages never exported: %d; exported twice: %d; received messages exported back: %d; "
                  "most done twice in one state: %d; stored messages visible not whole: %d; record files not "
                  "whole: %d; message base faults: %d; runs failed: %d",
                  states, storedLost, statesLosing, postedTwice, ownPostedBack, neverExported, exportedTwice,
                  receivedExportedBack, mostTwiceInAState, visibleNotWhole, recordFilesNotWhole, baseFaults,
                  runsFailed);
    return line;
  }
};

// The state's outcome set against the clean run's, message by message.
Figures judge(const Outcome& clean, const Outcome& state) {
  Figures f;
  f.states = 1;
  for (int c = 0; c < conferences; ++c) {
    f.baseFaults += static_cast<int>(state.bases[c].faults.size());
    for (const auto& [key, times] : clean.bases[c].timesBySubject) {
      int now = state.bases[c].timesBySubject.count(key) ? state.bases[c].timesBySubject.at(key) : 0;
      bool own = key.rfind("Local Author|", 0) == 0;
      if (now < times && !own) ++f.storedLost;
      if (now > times) ++(own ? f.ownPostedBack : f.postedTwice);
    }
    for (const auto& [key, files] : clean.echoes[c].filesBySubject) {
      int now = state.echoes[c].filesBySubject.count(key) ? state.echoes[c].filesBySubject.at(key) : 0;
      bool own = key.rfind("Local Author|", 0) == 0;
      if (own && now < files) ++f.neverExported;
      if (now > files) ++(own ? f.exportedTwice : f.receivedExportedBack);
    }
    f.visibleNotWhole += state.echoes[c].partial + state.echoes[c].temporaries;
  }
  f.statesLosing = f.storedLost > 0;
  f.mostTwiceInAState = std::max(f.postedTwice, f.exportedTwice + f.receivedExportedBack);
  return f;
}

const char* kindName(crash::Op::Kind kind) {
  static const char* names[] = {"create", "write", "truncate", "fdatasync", "link", "rename", "unlink", "directory sync"};
  return names[kind];
}

std::string describeCut(const crash::Recording& recording, const crash::CrashState& state) {
  std::string text = "cut after " + std::to_string(state.cut) + " of " + std::to_string(recording.ops.size()) +
                     " operations, " + std::to_string(state.lost) + " lost";
  if (state.cut > 0) {
    const crash::Op& last = recording.ops[state.cut - 1];
    text += "; the last kept in order: " + std::string(kindName(last.kind)) + " " +
            (last.path.empty() ? "#" + std::to_string(last.inode) : last.path);
  }
  return text;
}

std::string readLog(const fs::path& path) { return testing_support::readWholeFile(path); }

TEST(PowerCut, EveryStateACutCanLeaveLosesNothing) {
  uint64_t seed = envNumber("HARLOW_CRASH_SEED", std::random_device{}());
  size_t wanted = envNumber("HARLOW_CRASH_STATES", 500);
  std::printf("[ figures  ] power-cut explorer seed %llu (HARLOW_CRASH_SEED=%llu draws the same states)\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  std::mt19937_64 random(seed);

  testing_support::TempDir dir;
  fs::path snapshot = dir.path() / "snapshot", recorded = dir.path() / "recorded", log = dir.path() / "ops.log";
  buildTree(snapshot);
  crash::copyTree(snapshot, recorded);
  pointConfigAt(recorded);
  crash::copyTree(recorded, snapshot);  // the snapshot as the recorded run found it
  ChildProcess run({"harlow"}, recorded, {"HARLOW_RECORD_FILE_OPS=" + log.string()});
  ASSERT_EQ(run.waitOrKill(60s), 0);
  Outcome clean = readOutcome(recorded);
  ASSERT_EQ(recordFilesNotWhole(recorded, conferences), 0);
  for (int c = 0; c < conferences; ++c) {
    ASSERT_EQ(clean.bases[c].faults, std::vector<std::string>{});
    ASSERT_EQ(clean.bases[c].count("Far Away", foreignSubject(10)), 3) << "a long text posted in three parts";
  }
  crash::Recording recording = crash::readRecording(readLog(log), recorded, snapshot);
  ASSERT_GT(recording.ops.size(), 100u);

  // Cuts at and between the syncs, then states drawn at them in turn, the
  // share of lost operations drawn for each.
  std::vector<size_t> cuts = crash::chooseCuts(recording, 2, random);
  std::shuffle(cuts.begin(), cuts.end(), random);
  std::vector<crash::CrashState> states;
  for (size_t i = 0; states.size() < wanted; ++i) {
    double loss = i % 7 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.1, 1.0)(random);
    states.push_back(crash::drawState(recording, cuts[i % cuts.size()], loss, random));
  }
  std::printf("[ figures  ] %zu operations recorded, %zu cuts, %zu states\n", recording.ops.size(), cuts.size(),
              states.size());

  Figures total, worst;
  std::string worstText;
  for (size_t first = 0; first < states.size(); first += side) {
    size_t count = std::min<size_t>(side, states.size() - first);
    std::vector<fs::path> scratch;
    std::vector<Figures> afterCut(count);
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (size_t k = 0; k < count; ++k) {
      scratch.push_back(dir.path() / ("state" + std::to_string(k)));
      crash::materialise(recording, states[first + k], snapshot, scratch[k]);
      pointConfigAt(scratch[k]);
      // As a tosser would find the echo directories the moment the power is back.
      Outcome cut = readOutcome(scratch[k]);
      for (const EchoState& echo : cut.echoes) afterCut[k].visibleNotWhole += echo.partial;
      afterCut[k].recordFilesNotWhole = recordFilesNotWhole(scratch[k], conferences);
      runs.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{"harlow"}, scratch[k]));
    }
    for (size_t k = 0; k < count; ++k) {
      std::optional<int> code = runs[k]->waitOrKill(60s);
      Figures f = judge(clean, readOutcome(scratch[k]));
      f.recordFilesNotWhole += afterCut[k].recordFilesNotWhole + recordFilesNotWhole(scratch[k], conferences);
      f.visibleNotWhole += afterCut[k].visibleNotWhole;
      f.runsFailed = code != 0;
      total.add(f);
      if (f.score() > worst.score()) {
        worst = f;
        worstText = describeCut(recording, states[first + k]);
      }
    }
  }
  std::printf("[ figures  ] seed %llu: %s\n", static_cast<unsigned long long>(seed), total.text().c_str());
  if (!worstText.empty()) std::printf("[ figures  ] worst state: %s: %s\n", worstText.c_str(), worst.text().c_str());
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  ::testing::Test::RecordProperty("states", total.states);
  ::testing::Test::RecordProperty("stored_lost", total.storedLost);
  EXPECT_EQ(total.storedLost, 0);
  EXPECT_EQ(total.neverExported, 0);
  EXPECT_EQ(total.visibleNotWhole, 0);
  EXPECT_EQ(total.ownPostedBack, 0);
  EXPECT_EQ(total.recordFilesNotWhole, 0);
  EXPECT_EQ(total.baseFaults, 0);
  EXPECT_EQ(total.runsFailed, 0);
  // At most one batch done twice: the export's batches are 32 messages; the
  // import's (2,048 postings between its sync points) hold a whole conference
  // of this tree.
  EXPECT_LE(total.mostTwiceInAState, foreign) << "more than one batch done twice in a state";
}

// The explorer's own check: a writer that puts a message and then a pointer
// to it. Without a sync between them a cut can leave the pointer on disk
// and the message not; with the message synced first, no state can.
int pointerWithoutMessage(bool syncBetween, uint64_t seed) {
  testing_support::TempDir dir;
  fs::path snapshot = dir.path() / "snapshot", work = dir.path() / "work", log = dir.path() / "ops.log";
  fs::create_directories(snapshot);
  testing_support::writeWholeFile(snapshot / "POINTER", "0");
  crash::copyTree(snapshot, work);
  {
    fs::current_path(work);
    std::unique_ptr<platform::System> recorder = platform::makeRecordingSystem(platform::linuxSystem(), log.string());
    platform::installSystem(recorder.get());
    platform::OpenResult message = platform::os().open("MESSAGE", "w+bx", platform::ShareMode::DenyNone);
    std::string text = "a whole message";
    message.file->write(text.data(), 1, text.size());
    if (syncBetween) message.file->syncData();
    platform::OpenResult pointer = platform::os().open("POINTER", "r+b", platform::ShareMode::DenyNone);
    pointer.file->write("1", 1, 1);
    pointer.file->syncData();
    message.file.reset();
    pointer.file.reset();
    platform::installSystem(nullptr);
    fs::current_path(dir.path());
  }
  crash::Recording recording = crash::readRecording(readLog(log), work, snapshot);
  std::mt19937_64 random(seed);
  int faults = 0;
  for (size_t cut : crash::chooseCuts(recording, 2, random)) {
    for (double loss : {0.0, 0.5, 1.0}) {
      crash::CrashState state = crash::drawState(recording, cut, loss, random);
      fs::path scratch = dir.path() / "state";
      crash::materialise(recording, state, snapshot, scratch);
      bool pointed = testing_support::readWholeFile(scratch / "POINTER") == "1";
      // A file the program creates gets its name in lower case.
      faults += pointed && testing_support::readWholeFile(scratch / "message") != "a whole message";
    }
  }
  return faults;
}

TEST(PowerCut, ExplorerCatchesAPointerWrittenBeforeItsMessageIsSynced) {
  uint64_t seed = envNumber("HARLOW_CRASH_SEED", std::random_device{}());
  SCOPED_TRACE("seed " + std::to_string(seed));
  EXPECT_GT(pointerWithoutMessage(false, seed), 0);
  EXPECT_EQ(pointerWithoutMessage(true, seed), 0);
}

}  // namespace
