#include "run/program_run.h"

#include <cstdlib>
#include <new>

#include "base/fatal_error.h"
#include "bbsdata/conference_file.h"
#include "bbsdata/velmor_files.h"
#include "config/high_pointer_file.h"
#include "config/run_config.h"
#include "display/message_box.h"
#include "display/progress_screen.h"
#include "export/export_pass.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/message_buffers.h"
#include "import/import_pass.h"
#include "platform/stop_signals.h"
#include "platform/system.h"
#include "sharedio/stop_point.h"
#include "run/reset_program.h"

namespace {

// The large buffers are obtained once and serve every conference.
template <class Buffer>
Buffer* obtain() {
  Buffer* buffer = new (std::nothrow) Buffer();
  if (!buffer) fatalError("Unable to allocate enough memory!");
  return buffer;
}

// HARLOW.HGH must hold one entry per Velmor conference; reset.exe brings it
// into line. Its failure ends the run at once, without a message.
void checkHighPointerFile() {
  openHighPointerFile("");
  int32_t entries = countHighPointers();
  closeHighPointerFile();
  if (static_cast<int16_t>(entries) == conferenceCount) return;
  openResetNotice();
  if (runResetProgram() != 0) std::exit(1);
  closeResetNotice();
}

void checkLinks() {
  if (runConfig.linkCount == 0) fatalError("No conferences specified!");
  for (const AreaLink& link : runConfig.links) {
    if (link.conference < 1 || link.conference > conferenceCount)
      fatalError("%d is an invalid local conference!", link.conference);
  }
}

// One run at a time in a Harlow directory: a second run would export and
// post everything the first is doing a second time. The lock is an
// open-file-description lock, so the kernel drops it when a run ends in any
// way, a kill included, and a dead run never blocks the next. Without
// HARLOW.CFG there is nothing to lock; the configuration reader reports it.
void takeRunLock() {
  if (platform::os().holdRunLock("HARLOW.CFG") == platform::RunLockStatus::TakenByOther)
    fatalError("Another Harlow run is working in this directory; this one ends without touching anything.");
}

void processConference(const AreaLink& link, const RunConfig& config, RunProgress& progress) {
  int16_t conference = link.conference;
  ConferenceCounts counts;
  openConferenceFile();
  readConferenceRecord(conference);
  progress.conferenceStarted(conference, conferenceFile.record.confName(), link.directory);
  loadDupeRing(conference);
  exportConference(link, config, progress, counts);
  saveDupeRing(conference);
  sortDupeRing();
  importConference(link, config, progress, counts);
  saveDupeRing(conference);
  syncDupeRing();
  closeDupeRingFile();
  closeRecordFile(conferenceFile);
  progress.conferenceFinished(counts);
}

}  // namespace

int runHarlow() {
  // Before the screen is saved: a refused second run prints its message on
  // the screen as it stands and changes nothing.
  takeRunLock();
  platform::catchStopSignals();
  bodyBuffer = obtain<BodyBuffer>();
  initWindows();
  mouseHide();  // stays hidden; clicks are still reported
  drawProgressScreen();

  FatalHandler keptHandler = FatalErrorHook;
  FatalErrorHook = startupFatalHandler;
  loadConfiguration();
  startVelmorFiles();
  checkHighPointerFile();
  FatalErrorHook = keptHandler;

  checkLinks();
  dupeRing = obtain<DupeRing>();
  sortedRing = obtain<DupeRing>();
  msgBuffer = obtain<MsgBuffer>();

  ProgressScreen progress;
  for (const AreaLink& link : runConfig.links) {
    processConference(link, runConfig, progress);
    endRunIfStopRequested();
  }

  closeProgressScreen();
  int result = runResetProgram();
  return result < 0 ? 255 : result;
}
