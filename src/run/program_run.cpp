#include "run/program_run.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/console_output.h"
#include "base/fatal_error.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/record_file.h"
#include "bbsdata/high_pointer_file.h"
#include "config/run_config.h"
#include "display/message_box.h"
#include "display/progress_screen.h"
#include "display/screen_primitives.h"
#include "export/export_pass.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/message_buffers.h"
#include "conference/conference_work.h"
#include "import/import_journal.h"
#include "import/import_pass.h"
#include "platform/process_info.h"
#include "platform/run_as_owner.h"
#include "platform/stop_signals.h"
#include "platform/system.h"
#include "run/progress_tee.h"
#include "sharedio/system_fault.h"
#include "sharedio/stop_point.h"
#include "run/link_check.h"
#include "run/reset_program.h"
#include "run/run_log.h"

namespace {

// What the fatal hook needs to put a message on record before the handler
// in force shows it and ends the process: a plain function pointer carries
// no context, so it lives here for the one run of the process. The run owns
// the log and the configuration; this only points at them while they live.
struct FatalRecord {
  RunLog* log = nullptr;
  FatalHandler shownBy = consoleFatalHandler;
  std::string phase = "start-up";
  // The configuration once read, for the log's name and the ignored lines
  // the fatal hook puts on record.
  const RunConfig* config = nullptr;
  bool ignoredLinesReported = false;
};
FatalRecord fatalRecord;

// LOGFILE= is known as soon as its line is read, so even a fault found in
// the configuration's checks gets into the log.
void openLogIfNamed() {
  if (fatalRecord.log != nullptr && fatalRecord.config != nullptr && !fatalRecord.log->isOpen() && !fatalRecord.config->logFile.empty())
    fatalRecord.log->open(platform::hostPathOf(fatalRecord.config->logFile), fatalRecord.config->logFile);
}

// The configuration's ignored lines go on record once: after it is read, or
// before a fault of its checks, which such a line (TAGLNE=) may explain.
// Each is also said on standard error, at every run: a typo that drops a
// conference must not look like success. While the progress screen covers
// the terminal the notices wait until it is put back.
void reportIgnoredLines(RunProgress& progress) {
  if (fatalRecord.ignoredLinesReported || fatalRecord.config == nullptr) return;
  fatalRecord.ignoredLinesReported = true;
  for (const IgnoredLine& line : fatalRecord.config->ignoredLines) {
    writeNotice(("harlow: " + describeIgnoredLine(line)).c_str());
    progress.ignoredLine(line.lineNumber, line.text, line.reason);
  }
}

void loggedFatalHandler(const char* message) {
  if (fatalRecord.log != nullptr) {
    openLogIfNamed();
    reportIgnoredLines(*fatalRecord.log);
    // The message names the file as the run does; the log also says where
    // it lies on disk.
    std::string diskPath = fatalErrorDiskPath();
    fatalRecord.log->fatal(fatalRecord.phase, diskPath.empty() ? message : std::string(message) + " [on disk: " + diskPath + "]");
    fatalRecord.log->runEnded(1);
  }
  fatalRecord.shownBy(message);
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
  fatalRecord.log->warning(notice.substr(8));
  fatalRecord.log->runEnded(1);
  std::exit(1);
}

int32_t highPointerEntries() {
  HighPointerFile pointers;
  pointers.open("");
  return pointers.count();
}

// Fewer conferences than entries is far more often a conference file caught
// while a configuration editor rewrites it than a conference removed;
// reset.exe would shorten HARLOW.HGH and the pointers beyond the cut would be
// lost for good, sending or skipping mail once the file is whole again. A
// person decides; the run ends.
void refuseShrunkConferences(int32_t conferences, int32_t entries) {
  if (entries > conferences) fatalError("%s", shrunkConferencesMessage(conferences, entries).c_str());
}

// The final reset.exe would shorten HARLOW.HGH as well, so the conference
// file is looked at again: it may have been cut while the links ran.
void checkConferencesBeforeReset(VelmorBase& base) {
  base.openConferenceFile();
  requireWholeRecords(base.conferenceFile);
  int32_t conferences = recordCount(base.conferenceFile);
  closeRecordFile(base.conferenceFile);
  refuseShrunkConferences(conferences, highPointerEntries());
}

// HARLOW.HGH must hold one entry per Velmor conference; reset.exe brings it
// into line. Its failure ends the run at once.
void checkHighPointerFile(const VelmorBase& base) {
  int32_t entries = highPointerEntries();
  if (entries == base.conferenceCount) return;
  refuseShrunkConferences(base.conferenceCount, entries);
  TextWindow* notice = openResetNotice();
  int result = runResetProgram();
  if (result != 0) endAfterFailedReset(result);
  closeResetNotice(notice);
}

void checkLinks(const RunConfig& config, const VelmorBase& base) {
  if (config.links.empty()) fatalError("No conferences specified!");
  for (const AreaLink& link : config.links) {
    if (link.conference < 1 || link.conference > base.conferenceCount)
      fatalError("%d is an invalid local conference!", link.conference);
  }
}

// One run at a time in a Harlow directory: a second run would export and
// post everything the first is doing a second time. The lock is an
// open-file-description lock, so the kernel drops it when a run ends in any
// way, a kill included, and a dead run never blocks the next. Without
// HARLOW.CFG there is nothing to lock; the configuration reader reports it.
void takeRunLock() {
  platform::RunLock lock = platform::os().holdRunLock("HARLOW.CFG");
  if (lock.status == platform::RunLockStatus::TakenByOther)
    fatalError("Another Harlow run is working in this directory; this one ends without touching anything.");
  // Without the lock a second run could post and export everything twice,
  // so a HARLOW.CFG the run's user cannot open for writing ends the run.
  if (lock.status == platform::RunLockStatus::Unavailable)
    fatalSystemError(lock.error, "HARLOW.CFG", "Unable to open HARLOW.CFG for writing, which the run lock needs");
}

// A link whose echo directory or header file is not fit to work on is
// passed over: one line on standard error and in the log; the others run.
bool linkUsable(const AreaLink& link, const VelmorBase& base, RunProgress& progress) {
  std::optional<LinkFault> fault = findLinkFault(link, base.mainDirectory());
  if (!fault) return true;
  std::string text = describeLinkFault(link, *fault) + "; nothing of it moved this run";
  writeNotice(("harlow: " + text).c_str());
  progress.warning(text);
  return false;
}

// The conference's work is made from the link and owns the conference's
// files until it ends; the buffers and the wait budget are the run's.
void processConference(VelmorBase& base, const AreaLink& link, const RunConfig& config, RunProgress& progress,
                       ConferenceBuffers& buffers, StoredMessageWaits& waits) {
  ConferenceWork work(base, buffers, link);
  int16_t conference = work.conference;
  std::string number = std::to_string(conference);
  ConferenceCounts counts;
  fatalRecord.phase = "conference " + number;
  base.openConferenceFile();
  work.readRecord(base);
  progress.conferenceStarted(conference, work.record.confName(), work.directory);
  work.ring.load(conference);
  settleImportJournal(base, work);
  // Listed once: a file another program adds to the directory during the
  // run is taken by the next run.
  std::vector<std::string> hiddenNames;
  std::vector<platform::PassedOverName> notFiles;
  std::vector<std::string> storedNames = listStoredMessages(work.directory, &hiddenNames, &notFiles);
  reportNotFiles(notFiles, progress, counts);
  size_t ownExportsFrom = storedNames.size();  // the export adds its names after the listing
  fatalRecord.phase = "export of conference " + number;
  exportConference(base, work, config, progress, counts, storedNames, &hiddenNames);
  fatalRecord.phase = "conference " + number;
  work.ring.save(conference);
  work.ring.sort();
  fatalRecord.phase = "import of conference " + number;
  importConference(base, work, config, progress, counts, waits, storedNames, ownExportsFrom);
  fatalRecord.phase = "conference " + number;
  work.ring.save(conference);
  work.ring.sync();
  clearImportJournal(work);
  work.ring.close();
  closeRecordFile(base.conferenceFile);
  progress.conferenceFinished(counts);
}

// Root works as the owner of the Harlow directory (the one holding
// HARLOW.CFG), before anything is opened: the run lock, the log and every
// file the run creates then belong to the BBS's user, and reset.exe runs as
// that user too.
platform::OwnerSwitch workAsOwner() {
  platform::OwnerSwitch owner = platform::workAsOwnerOf(".");
  if (owner.status == platform::OwnerSwitch::Status::Failed)
    fatalError("Unable to work as %s, the owner of %s (%s); the run ends without touching anything.",
               owner.userName.empty() ? "the directory's owner" : owner.userName.c_str(), owner.directory.c_str(),
               platform::errorText(owner.error).c_str());
  return owner;
}

}  // namespace

std::string shrunkConferencesMessage(int32_t conferences, int32_t entries) {
  return "MWORK\\MCONF.DAT holds " + std::to_string(conferences) + " conferences, fewer than the " +
         std::to_string(entries) +
         " entries of HARLOW.HGH: nothing was changed. A conference file being rewritten needs only the next "
         "run; if conferences were really removed, run reset.exe once by hand to shorten HARLOW.HGH.";
}

int runHarlow() {
  platform::OwnerSwitch owner = workAsOwner();
  // Before the log and the screen: a refused second run prints its message
  // on the screen as it stands and changes nothing.
  takeRunLock();
  platform::catchStopSignals();
  RunLog log;
  fatalRecord.log = &log;
  FatalErrorHook = loggedFatalHandler;
  // On a terminal the message gets its line end; into a file it stays as is.
  setFatalTextLineEnd(platform::standardOutputIsTerminal());
  log.runStarted();
  if (owner.status == platform::OwnerSwitch::Status::Switched)
    log.note("working as " + owner.userName + ", the owner of " + owner.directory);
  // The large buffers are obtained once, before the screen, and lent to
  // every conference in turn.
  std::unique_ptr<ConferenceBuffers> buffers(obtain<ConferenceBuffers>());
  StoredMessageWaits waits;
  initWindows();
  platform::os().beforePause = drawScreenNow;
  mouseHide();  // stays hidden; clicks are still reported
  ProgressScreen screen;
  screen.draw();
  ProgressTee progress(screen, log);

  fatalRecord.shownBy = startupFatalHandler;
  fatalRecord.phase = "start-up: HARLOW.CFG";
  // Read into the run's value before a fault ends the run, so the fatal hook
  // finds LOGFILE= and the ignored lines of a file that has a fault.
  RunConfig config;
  fatalRecord.config = &config;
  std::vector<std::string> faults = readConfiguration(config);
  if (!faults.empty()) fatalError("%s", faults.front().c_str());
  // Every shared call waits through the system in force; HARLOW.CFG itself
  // was read under the same default.
  platform::os().retryPolicy = config.retryPolicy;
  if (config.logFile.empty()) log.withoutFile();
  log.setLevel(config.logLevel);
  openLogIfNamed();
  reportIgnoredLines(progress);
  fatalRecord.phase = "start-up: Velmor files";
  VelmorBase base(config.mainDirectory);
  base.start();
  fatalRecord.phase = "start-up: HARLOW.HGH";
  checkHighPointerFile(base);
  fatalRecord.shownBy = consoleFatalHandler;

  fatalRecord.phase = "link checks";
  checkLinks(config, base);

  int passedOver = 0;
  for (const AreaLink& link : config.links) {
    fatalRecord.phase = "link check of conference " + std::to_string(link.conference);
    cutTornHeader(base, link.conference);
    if (linkUsable(link, base, progress))
      processConference(base, link, config, progress, *buffers, waits);
    else
      ++passedOver;
    endRunIfStopRequested();
  }

  fatalRecord.phase = "shutdown";
  checkConferencesBeforeReset(base);
  screen.close();
  int result = runResetProgram();
  if (result < 0) {
    std::string notice = "harlow: reset.exe could not be started at the end (looked for in " +
                         platform::programSearchPlaces() + "); exit code 255";
    writeNotice(notice.c_str());
    progress.warning(notice.substr(8));
  }
  // reset.exe's own failure says more than a passed-over link does.
  int exitCode = result < 0 ? 255 : result != 0 ? result : passedOver > 0 ? linkPassedOverExitCode : 0;
  progress.runEnded(exitCode);
  fatalRecord.log = nullptr;
  fatalRecord.config = nullptr;
  return exitCode;
}
