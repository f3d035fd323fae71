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
  closeRecordFile(conferenceFile);
  progress.conferenceFinished(counts);
}

}  // namespace

int runHarlow() {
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
  for (const AreaLink& link : runConfig.links) processConference(link, runConfig, progress);

  closeProgressScreen();
  int result = runResetProgram();
  return result < 0 ? 255 : result;
}
