#include "run/program_run.h"

#include <cstdlib>
#include <new>
#include <string>

#include "base/console_output.h"
#include "base/fatal_error.h"
#include "bbsdata/conference_file.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/high_pointer_file.h"
#include "config/run_config.h"
#include "display/message_box.h"
#include "display/progress_screen.h"
#include "export/export_pass.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/message_buffers.h"
#include "import/import_journal.h"
#include "import/import_pass.h"
#include "platform/process_info.h"
#include "platform/stop_signals.h"
#include "platform/system.h"
#include "run/progress_tee.h"
#include "sharedio/stop_point.h"
#include "run/reset_program.h"
#include "run/run_log.h"

namespace {

// What the fatal hook needs to put a message on record before the handler
// in force shows it and ends the process: a plain function pointer carries
// no context, so it lives here for the one run of the process.
RunLog* runLog = nullptr;
FatalHandler shownBy = consoleFatalHandler;
std::string phase = "start-up";

// LOGFILE= is known as soon as its line is read, so even a fault found in
// the configuration's checks gets into the log.
void openLogIfNamed() {
  if (runLog != nullptr && !runLog->isOpen() && !runConfig.logFile.empty())
    runLog->open(platform::hostPathOf(runConfig.logFile), runConfig.logFile);
}

// The configuration's ignored lines go on record once: after it is read, or
// before a fault of its checks, which such a line (TAGLNE=) may explain.
bool ignoredLinesReported = false;
void reportIgnoredLines(RunProgress& progress) {
  if (ignoredLinesReported) return;
  ignoredLinesReported = true;
  for (const IgnoredLine& line : runConfig.ignoredLines) progress.ignoredLine(line.lineNumber, line.text, line.reason);
}

void loggedFatalHandler(const char* message) {
  if (runLog != nullptr) {
    openLogIfNamed();
    reportIgnoredLines(*runLog);
    runLog->fatal(phase, message);
    runLog->runEnded(1);
  }
  shownBy(message);
  std::exit(1);
}

// The large buffers are obtained once and serve every conference.
template <class Buffer>
Buffer* obtain() {
  Buffer* buffer = new (std::nothrow) Buffer();
  if (!buffer) fatalError("Unable to allocate enough memory!");
  return buffer;
}

// Ends the run at once with exit code 1 (no fatal message: the run's own
// contract), but tells a person why on standard error and in the log.
[[noreturn]] void endAfterFailedReset(int result) {
  std::string notice =
      result < 0 ? "harlow: reset.exe could not be started (looked for in " + platform::programSearchPlaces() +
                       "): HARLOW.HGH does not match the Velmor conferences; exit code 1"
                 : "harlow: reset.exe ended with exit code " + std::to_string(result) +
                       " while bringing HARLOW.HGH into line with the Velmor conferences; exit code 1";
  writeNotice(notice.c_str());
  runLog->warning(notice.substr(8));
  runLog->runEnded(1);
  std::exit(1);
}

// HARLOW.HGH must hold one entry per Velmor conference; reset.exe brings it
// into line. Its failure ends the run at once.
void checkHighPointerFile() {
  openHighPointerFile("");
  int32_t entries = countHighPointers();
  closeHighPointerFile();
  if (static_cast<int16_t>(entries) == conferenceCount) return;
  openResetNotice();
  int result = runResetProgram();
  if (result != 0) endAfterFailedReset(result);
  closeResetNotice();
}

void checkLinks() {
  if (runConfig.links.empty()) fatalError("No conferences specified!");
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
  std::string number = std::to_string(conference);
  ConferenceCounts counts;
  phase = "conference " + number;
  openConferenceFile();
  readConferenceRecord(conference);
  progress.conferenceStarted(conference, conferenceFile.record.confName(), link.directory);
  loadDupeRing(conference);
  settleImportJournal(conference);
  // Listed once: a file another program adds to the directory during the
  // run is taken by the next run.
  std::vector<std::string> hiddenNames;
  std::vector<std::string> storedNames = listStoredMessages(link.directory, &hiddenNames);
  phase = "export of conference " + number;
  exportConference(link, config, progress, counts, storedNames, &hiddenNames);
  phase = "conference " + number;
  saveDupeRing(conference);
  sortDupeRing();
  phase = "import of conference " + number;
  importConference(link, config, progress, counts, storedNames);
  phase = "conference " + number;
  saveDupeRing(conference);
  syncDupeRing();
  clearImportJournal();
  closeDupeRingFile();
  closeRecordFile(conferenceFile);
  progress.conferenceFinished(counts);
}

}  // namespace

int runHarlow() {
  // Before the log and the screen: a refused second run prints its message
  // on the screen as it stands and changes nothing.
  takeRunLock();
  platform::catchStopSignals();
  RunLog log;
  runLog = &log;
  FatalErrorHook = loggedFatalHandler;
  // On a terminal the message gets its line end; into a file it stays as is.
  setFatalTextLineEnd(platform::standardOutputIsTerminal());
  log.runStarted();
  bodyBuffer = obtain<BodyBuffer>();
  initWindows();
  mouseHide();  // stays hidden; clicks are still reported
  drawProgressScreen();
  ProgressScreen screen;
  ProgressTee progress(screen, log);

  shownBy = startupFatalHandler;
  phase = "start-up: HARLOW.CFG";
  loadConfiguration();
  if (runConfig.logFile.empty()) log.withoutFile();
  openLogIfNamed();
  reportIgnoredLines(progress);
  phase = "start-up: Velmor files";
  startVelmorFiles();
  phase = "start-up: HARLOW.HGH";
  checkHighPointerFile();
  shownBy = consoleFatalHandler;

  phase = "link checks";
  checkLinks();
  dupeRing = obtain<DupeRing>();
  sortedRing = obtain<DupeRing>();
  msgBuffer = obtain<MsgBuffer>();

  for (const AreaLink& link : runConfig.links) {
    processConference(link, runConfig, progress);
    endRunIfStopRequested();
  }

  phase = "shutdown";
  closeProgressScreen();
  int result = runResetProgram();
  if (result < 0) {
    std::string notice = "harlow: reset.exe could not be started at the end (looked for in " +
                         platform::programSearchPlaces() + "); exit code 255";
    writeNotice(notice.c_str());
    progress.warning(notice.substr(8));
  }
  int exitCode = result < 0 ? 255 : result;
  progress.runEnded(exitCode);
  runLog = nullptr;
  return exitCode;
}
