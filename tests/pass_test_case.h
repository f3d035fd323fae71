// A pass run in-process over a FakeSystem: the Velmor tree is built on disk
// by the fixture, copied into the fake under "BBS\...", and the pass then
// reads and writes only the fake, whose echo directory is "ECHO".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/high_pointer_file.h"
#include "bbsdata/message_base.h"
#include "conference/conference_work.h"
#include "config/run_config.h"
#include "fake_system.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/message_buffers.h"
#include "fixture/velmor_tree.h"
#include "import/import_pass.h"
#include "test_bytes.h"
#include "test_support.h"

namespace testing_support {

// Keeps the totals the pass reports.
class CountingProgress : public RunProgress {
 public:
  void conferenceStarted(int16_t, const std::string&, const std::string&) override {}
  void exportStarted() override {}
  void exported(int32_t total) override { exportedTotal = total; }
  void importStarted() override {}
  void imported(int32_t partsTotal) override { importedTotal = partsTotal; }
  void conferenceFinished(const ConferenceCounts&) override {}
  void leftAlone(const std::string& fileName, const std::string& why) override {
    leftAloneLines.push_back(fileName + ": " + why);
  }
  // "<fate number> <file> <subject>" for each message, as the log gets them.
  void messageHandled(MessageFate fate, const MessageSummary& m) override {
    messages.push_back(std::to_string(static_cast<int>(fate)) + " " + m.fileName + " " + m.subject);
  }
  int32_t exportedTotal = 0;
  std::vector<std::string> leftAloneLines;
  int32_t importedTotal = 0;
  std::vector<std::string> messages;
};

// One run's worth of state; a table of cases makes one per case.
class PassRig {
 public:
  PassRig() : tree(dir.path() / "BBS") { tree.writeSystem("Joe Sysop"); }
  ~PassRig() {
    work_.reset();
    base.reset();
  }

  // The conference's work over the rig's buffers, made from the link as the
  // run makes it (its record read as the conference's work begins); made
  // afresh when the link has changed since.
  ConferenceWork& work() {
    if (!work_ || work_->conference != link.conference || work_->directory != link.directory) {
      work_.emplace(*base, *buffers_, link);
      work_->readRecord(*base);
    }
    return *work_;
  }

  // Copies the tree into the fake, with HARLOW.HGH holding these pointers,
  // and starts the Velmor files as the run does.
  void startRun(const std::vector<int32_t>& highPointers) {
    system.fake.addTree(tree.root(), "BBS");
    std::string pointers(4 * highPointers.size(), '\0');
    for (size_t i = 0; i < highPointers.size(); ++i) put32(pointers, 4 * i, highPointers[i]);
    system.fake.addFile("HARLOW.HGH", pointers);
    config = RunConfig{};
    config.mainDirectory = "BBS";
    config.addressText = "2:250/1";
    config.address = {2, 250, 1, 0};
    config.tagline = "Fixture BBS";
    link.directory = "ECHO";
    base.emplace(config.mainDirectory);
    base->start();
    base->openConferenceFile();
  }

  std::string bytesOf(const std::string& path) const {
    auto data = system.fake.find(path);
    return data ? data->bytes : "(missing)";
  }
  int32_t highPointerOf(int conference) const { return get32(bytesOf("HARLOW.HGH"), 4 * (conference - 1)); }

  TempDir dir;
  velmor_fixture::VelmorTree tree;
  UseFakeSystem system;
  CatchFatal fatal;
  RunConfig config;
  std::optional<VelmorBase> base;  // made by startRun
  AreaLink link;
  CountingProgress progress;
  ConferenceCounts counts;
  StoredMessageWaits waits;  // the run's, fresh for each rig

 private:
  std::unique_ptr<ConferenceBuffers> buffers_ = std::make_unique<ConferenceBuffers>();
  std::optional<ConferenceWork> work_;
};

}  // namespace testing_support
