// A disk that fills up (or a write that fails with an I/O error) at every
// write of a run in turn, then a second run once there is room again. The
// first run ends with its write error; what the pair leaves must be, byte
// for byte, what one clean run leaves: every stored message posted once
// (also those posted in parts), message numbers without a gap, no text
// that no header points at, the counters and HARLOW.HGH as after a clean
// run; and on the export side every local message sent once. The fault
// comes from HARLOW_FAIL_WRITE=k (platform/fault_injection.h): with ENOSPC
// every write from the k-th on that would make a file longer fails, with EIO
// the k-th write alone. The figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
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

constexpr int storedCount = 20, localCount = 20;
constexpr int side = 6;  // trials run side by side, each in its own tree

// Every fifth stored message is long enough to be posted in three parts;
// every other one is addressed to the BBS's user, whose counters move.
bool isLong(int i) { return i % 5 == 0; }
std::string storedTo(int i) { return i % 2 == 0 ? "Local Author" : "All"; }

std::string storedBody(int i) {
  std::string body = "Stored text number " + std::to_string(i) + "\r\n";
  for (int line = 0; isLong(i) && line < 450; ++line) body += "line " + std::to_string(line) + " of a long text\r\n";
  return body;
}

enum class Side { Import, Export };

void buildTree(const fs::path& root, Side which) {
  velmor_fixture::VelmorTree tree(root / "BBS");
  tree.writeSystem("Joe Sysop");
  tree.addUser("Local Author");
  tree.addConference("Fido Echo", velmor_fixture::networkConference);
  fs::create_directories(root / "ECHO");
  for (int i = 1; which == Side::Export && i <= localCount; ++i)
    tree.appendMessage(1, {.from = "Local Author",
                           .subject = localSubject(i),
                           .lines = {"Local text number " + std::to_string(i)},
                           .status = velmor_fixture::networkMessage});
  for (int i = 1; which == Side::Import && i <= storedCount; ++i) {
    std::string bytes = storedMessage("Far Away", foreignSubject(i), storedBody(i));
    bytes.replace(36, 12, std::string(storedTo(i)).append(12 - storedTo(i).size(), '\0'));
    testing_support::writeWholeFile(root / "ECHO" / foreignFile(i), bytes);
  }
  velmor_fixture::writeHarlowCfg(root, {.velmor = (root / "BBS").string(), .links = busyLinks(1)});
  velmor_fixture::writeHarlowHgh(root, {0});
}

// A copy of the tree; the big user indexes, which a run only reads, are
// linked rather than copied (trials side by side only ever read them).
void copyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    fs::path target = to / fs::relative(entry.path(), from);
    std::string name = entry.path().filename().string();
    if (entry.is_directory())
      fs::create_directories(target);
    else if (name == "USERS.IDX" || name == "ALIAS.IDX")
      fs::create_hard_link(entry.path(), target);
    else
      fs::copy_file(entry.path(), target);
  }
  velmor_fixture::writeHarlowCfg(to, {.velmor = (to / "BBS").string(), .links = busyLinks(1)});
}

// Every file a run can change, by its path under the tree, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  return testing_support::filesUnder(root, [](const fs::path& name) {
    return name == "HARLOW.CFG" || name.string().ends_with(".IDX");
  });
}

struct Figures {
  int trials = 0, endedByTheFault = 0;
  int lost = 0, doubled = 0, gaps = 0, orphanBytes = 0, baseFaults = 0;
  int filesUnlikeCleanRun = 0, rerunsFailed = 0;
  int spareRingSlots = 0;  // the export's: a value entered again by the rerun
};

// The ring's values that are set, as a set, and how many slots hold them.
std::pair<std::set<int32_t>, int> ringValues(const std::string& ring) {
  std::set<int32_t> values;
  int slots = 0;
  for (size_t at = 4; at + 4 <= ring.size(); at += 4) {
    int32_t value = load32(ring, at);
    if (value == 0) continue;
    values.insert(value);
    ++slots;
  }
  return {values, slots};
}

// Orphan bytes: those of the text file that no header's text covers.
int orphanBytes(const fs::path& bbs) {
  std::string headers = readFile(existing(bbs / "MWORK", "M0001.HDR"));
  std::string texts = readFile(existing(bbs / "MWORK", "M0001.TXT"));
  std::vector<bool> covered(texts.size(), false);
  for (size_t at = 0; at + headerRecordSize <= headers.size(); at += headerRecordSize)
    for (int64_t b = load32(headers, at + 295), end = b + load32(headers, at + 299); b >= 0 && b < end; ++b)
      if (static_cast<size_t>(b) < covered.size()) covered[static_cast<size_t>(b)] = true;
  return static_cast<int>(std::count(covered.begin(), covered.end(), false));
}

void countImport(const fs::path& root, Figures& figures) {
  BaseState base = readBase(root / "BBS", 1);
  figures.baseFaults += static_cast<int>(base.faults.size());
  std::map<std::string, int> expected;
  for (int i = 1; i <= storedCount; ++i) expected[foreignSubject(i)] = isLong(i) ? 3 : 1;
  for (const auto& [subject, parts] : expected) {
    int times = base.count("Far Away", subject);
    figures.lost += times == 0;
    figures.doubled += std::max(times - parts, 0);
  }
  for (size_t k = 0; k < base.messages.size(); ++k)
    figures.gaps += base.messages[k].msgNumber != static_cast<int32_t>(k + 1);
  figures.orphanBytes += orphanBytes(root / "BBS");
}

void countExport(const fs::path& root, Figures& figures) {
  EchoState echo = readEcho(root / "ECHO");
  for (int i = 1; i <= localCount; ++i) {
    int times = echo.count("Local Author", localSubject(i));
    figures.lost += times == 0;
    figures.doubled += std::max(times - 1, 0);
  }
  figures.baseFaults += echo.partial + echo.temporaries;
}

void printFigures(const char* what, const Figures& figures) {
  std::printf("[ figures  ] %s: %d trials (%d ended by the fault), lost %d, doubled %d, gaps %d, orphan bytes %d, "
              "base faults %d, files unlike a clean run %d, reruns failed %d, spare ring slots %d\n",
              what, figures.trials, figures.endedByTheFault, figures.lost, figures.doubled, figures.gaps,
              figures.orphanBytes, figures.baseFaults, figures.filesUnlikeCleanRun, figures.rerunsFailed,
              figures.spareRingSlots);
}

std::optional<int> runWithFault(const fs::path& pristine, const fs::path& tree, int k, const char* error) {
  copyTree(pristine, tree);
  ChildProcess run({"harlow"}, tree, {"HARLOW_FAIL_WRITE=" + std::to_string(k), std::string("HARLOW_FAIL_ERRNO=") + error});
  return run.waitOrKill(60s);
}

// How many writes a clean run makes: the smallest k whose disk-full run
// still ends well, less one (a run fills the disk only at its k-th write).
int writesOfARun(const fs::path& pristine, const fs::path& scratch) {
  int low = 1, high = 1 << 14;  // low fails, high runs through
  while (runWithFault(pristine, scratch, high, "ENOSPC") != 0) high *= 2;
  while (high - low > 1) {
    int middle = low + (high - low) / 2;
    (runWithFault(pristine, scratch, middle, "ENOSPC") == 0 ? high : low) = middle;
  }
  return high - 1;
}

// One series: the k-th write fails, for every k of a clean run; each trial
// then runs again with room.
Figures runSeries(Side which, const char* error) {
  TempDir dir;
  fs::path pristine = dir.path() / "pristine", clean = dir.path() / "clean";
  buildTree(pristine, which);
  copyTree(pristine, clean);
  ChildProcess cleanRun({"harlow"}, clean);
  EXPECT_EQ(cleanRun.waitOrKill(60s), 0) << cleanRun.output();
  std::map<std::string, std::string> cleanFiles = snapshot(clean);

  int writes = writesOfARun(pristine, dir.path() / "count");
  Figures figures;
  for (int first = 1; first <= writes; first += side) {
    std::vector<fs::path> trees;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (int k = first; k < first + side && k <= writes; ++k) {
      trees.push_back(dir.path() / ("trial" + std::to_string(k - first)));
      copyTree(pristine, trees.back());
      runs.push_back(std::make_unique<ChildProcess>(
          std::vector<std::string>{"harlow"}, trees.back(),
          std::vector<std::string>{"HARLOW_FAIL_WRITE=" + std::to_string(k), std::string("HARLOW_FAIL_ERRNO=") + error}));
    }
    for (size_t t = 0; t < runs.size(); ++t) {
      std::optional<int> code = runs[t]->waitOrKill(60s);
      ++figures.trials;
      figures.endedByTheFault += code != 0;
      ChildProcess rerun({"harlow"}, trees[t]);
      std::optional<int> rerunCode = rerun.waitOrKill(60s);
      figures.rerunsFailed += rerunCode != 0;
      EXPECT_EQ(rerunCode, 0) << "k " << first + static_cast<int>(t) << ": " << rerun.output();
      if (which == Side::Import)
        countImport(trees[t], figures);
      else
        countExport(trees[t], figures);
      std::map<std::string, std::string> files = snapshot(trees[t]);
      std::set<std::string> names;
      for (const auto& [name, bytes] : files) names.insert(name);
      for (const auto& [name, bytes] : cleanFiles) names.insert(name);
      for (const std::string& name : names) {
        bool same = files.count(name) && cleanFiles.count(name) && files[name] == cleanFiles[name];
        // An export stopped between its ring write and the publication
        // enters the value again when it sends the message: one spare slot,
        // by design, and the same values.
        if (!same && which == Side::Export && name == "1.crc" && files.count(name) && cleanFiles.count(name)) {
          auto [values, slots] = ringValues(files[name]);
          auto [cleanValues, cleanSlots] = ringValues(cleanFiles[name]);
          same = values == cleanValues;
          figures.spareRingSlots += slots - cleanSlots;
        }
        figures.filesUnlikeCleanRun += !same;
        EXPECT_TRUE(same) << "k " << first + static_cast<int>(t) << " (" << error << "): " << name
                          << " differs from a clean run's; first run said: " << runs[t]->output();
      }
    }
  }
  std::printf("[ figures  ] a clean run makes %d writes\n", writes);
  return figures;
}

void expectClean(const Figures& figures) {
  EXPECT_GT(figures.endedByTheFault, 0);
  EXPECT_EQ(figures.lost, 0);
  EXPECT_EQ(figures.doubled, 0);
  EXPECT_EQ(figures.gaps, 0);
  EXPECT_EQ(figures.orphanBytes, 0);
  EXPECT_EQ(figures.baseFaults, 0);
  EXPECT_EQ(figures.filesUnlikeCleanRun, 0);
  EXPECT_EQ(figures.rerunsFailed, 0);
}

struct SeriesCase {
  const char* name;
  Side side;
  const char* error;
};

void PrintTo(const SeriesCase& series, std::ostream* out) { *out << series.name; }

class FailedWrite : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(FailedWrite, AtEveryWriteThenRunAgainWithRoomEndsAsOneCleanRun) {
  const SeriesCase& series = GetParam();
  Figures figures = runSeries(series.side, series.error);
  printFigures(series.name, figures);
  expectClean(figures);
}

INSTANTIATE_TEST_SUITE_P(Series, FailedWrite,
                         ::testing::Values(SeriesCase{"ImportDiskFull", Side::Import, "ENOSPC"},
                                           SeriesCase{"ImportIoError", Side::Import, "EIO"},
                                           SeriesCase{"ExportDiskFull", Side::Export, "ENOSPC"},
                                           SeriesCase{"ExportIoError", Side::Export, "EIO"}),
                         [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

}  // namespace
