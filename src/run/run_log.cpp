#include "run/run_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/console_output.h"
#include "base/harlow_version.h"
#include "base/printable_text.h"
#include "fidomsg/dupe_ring.h"
#include "platform/process_info.h"
#include "platform/system.h"

namespace {

std::string plural(int32_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string fateText(MessageFate fate, const MessageSummary& m) {
  std::string file = m.fileName;
  switch (fate) {
    case MessageFate::Exported:
      return "exported message " + std::to_string(m.velmorNumber) + " as " + file;
    case MessageFate::Posted:
      if (m.parts > 1)
        return file + " posted in " + std::to_string(m.parts) + " parts, the last as message " +
               std::to_string(m.velmorNumber);
      return file + " posted as message " + std::to_string(m.velmorNumber);
    case MessageFate::Duplicate: return file + " passed over (a duplicate)";
    case MessageFate::OwnExport: return file + " passed over (own export, read back)";
    case MessageFate::MailerReport: return file + " passed over (a mail-program report)";
    case MessageFate::NoText: return file + " passed over (nothing could be read; looked at again by the next run)";
    case MessageFate::RefusedByAddress: return file + " refused by the address rules";
  }
  return file;
}

// "conference 1: 7.msg posted as message 42: from "Far Away" to "All",
// subject "Greetings"": what was done first, the header's texts last.
std::string messageLine(int16_t conference, MessageFate fate, const MessageSummary& m) {
  std::string line = "conference " + std::to_string(conference) + ": " + fateText(fate, m);
  if (m.from.empty() && m.to.empty() && m.subject.empty()) return line;
  return line + ": from \"" + m.from + "\" to \"" + m.to + "\", subject \"" +
         m.subject + "\"";
}

}  // namespace

RunLog::RunLog() : started_(platform::os().monotonicNanoseconds()), processId_(platform::processId()) {}

RunLog::~RunLog() = default;

void RunLog::open(const std::string& hostPath, const std::string& shownName) {
  if (file_ != nullptr || failed_) return;
  shownName_ = shownName;
  platform::OpenResult opened = platform::os().openLog(hostPath);
  if (!opened.file) {
    giveUp("cannot be opened", opened.error);
    return;
  }
  file_ = std::move(opened.file);
  std::vector<std::string> early;
  early.swap(early_);
  for (const std::string& line : early) {
    if (!put(line)) return giveUp("cannot be written", file_->lastError());
  }
}

// One write of the whole line, so that runs appending at once never mix
// their lines.
bool RunLog::put(const std::string& line) { return file_->write(line.data(), line.size(), 1) == 1; }

void RunLog::withoutFile() {
  failed_ = true;
  early_.clear();
}

void RunLog::giveUp(const char* what, int error) {
  std::string notice = "harlow: the log " + shownName_ + " " + what + " (" + platform::errorText(error) +
                       "); the run goes on without it";
  file_.reset();
  failed_ = true;
  early_.clear();
  writeNotice(notice.c_str());
}

// "2026-12-24 03:30:01 [4242] event": the date sorts, the process tells
// one run's lines from another's.
void RunLog::write(const std::string& event) {
  if (failed_) return;
  std::time_t now = static_cast<std::time_t>(platform::os().nowNanoseconds() / 1000000000);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  // Names and texts from outside are in the event: escaped, they cannot
  // start a line of their own.
  std::string line = std::string(stamp) + " [" + std::to_string(processId_) + "] " + escapeControlBytes(event) + "\n";
  if (file_ == nullptr) {
    early_.push_back(line);
    return;
  }
  if (!put(line)) giveUp("cannot be written", file_->lastError());
}

void RunLog::runStarted() {
  write(std::string("start: Harlow v") + harlowVersion + ", process " + std::to_string(processId_) + ", in " +
        platform::currentDirectory());
}

void RunLog::ignoredLine(int lineNumber, const std::string& text, const std::string& reason) {
  write("HARLOW.CFG line " + std::to_string(lineNumber) + " ignored (" + reason + "): " + text);
}

void RunLog::conferenceStarted(int16_t conference, const std::string& name, const std::string& echoDirectory) {
  conference_ = conference;
  echoDosDirectory_ = echoDirectory;
  // As it is on disk: the configuration's directory is upper-cased, and a
  // sysop looks for the name that exists.
  echoDirectory_ = platform::hostPathOf(echoDirectory);
  if (echoDirectory_.rfind("./", 0) == 0) echoDirectory_.erase(0, 2);  // relative, as written
  write("conference " + std::to_string(conference) + " \"" + name + "\", echo directory " + echoDirectory_);
}

void RunLog::messageHandled(MessageFate fate, const MessageSummary& message) {
  if (level_ < 2) return;
  // The export names its files as DOS would ("4.MSG"); the log names them as
  // they are on disk.
  MessageSummary shown = message;
  if (!shown.fileName.empty()) {
    std::string host = platform::hostPathOf(echoDosDirectory_ + "\\" + shown.fileName);
    shown.fileName = host.substr(host.find_last_of('/') + 1);
  }
  write(messageLine(conference_, fate, shown));
}

void RunLog::conferenceFinished(const ConferenceCounts& c) {
  std::string number = std::to_string(conference_);
  // Short lines, each of a kind; the third only when something was left.
  std::string head = "conference " + number + ": ";
  write(head + "exported " + std::to_string(c.exported) + "; read " + std::to_string(c.read) + ", posted " +
        std::to_string(c.posted) + " (" + plural(c.parts, "part", "parts") + "), refused " +
        std::to_string(c.refusedByAddress) + " by the address rules");
  write(head + "passed over " + plural(c.duplicates, "duplicate", "duplicates") + ", " +
        plural(c.ownExports, "own export", "own exports") + " read back, " +
        plural(c.mailerReports, "mail-program report", "mail-program reports"));
  if (c.stillBeingWritten > 0 || c.strayNames > 0 || c.unreadable > 0 || c.notFiles > 0)
    write(head + "left for the next run " + std::to_string(c.stillBeingWritten) + " still being written, " +
          plural(c.strayNames, "stray name", "stray names") +
          (c.unreadable ? ", " + std::to_string(c.unreadable) + " unreadable" : "") +
          (c.notFiles ? "; never opened " + plural(c.notFiles, "name that is no file", "names that are no files") : ""));
  // Past the ring's reach the oldest texts are no longer known and are
  // posted again on every run, more each night.
  if (c.found > ringSlots) {
    std::string text = echoDirectory_ + " holds " + std::to_string(c.found) +
                       " stored messages, more than the ring of conference " + number + " remembers (" +
                       std::to_string(ringSlots) + "): the oldest are posted again on every run; remove old ones";
    write("warning: " + text);
    writeNotice(("harlow: warning: " + text).c_str());
  }
}

void RunLog::leftAlone(const std::string& fileName, const std::string& why) {
  write("conference " + std::to_string(conference_) + ": left " + fileName + " in " + echoDirectory_ + " (" + why + ")");
}

void RunLog::warning(const std::string& text) { write("warning: " + text); }

void RunLog::fatal(const std::string& phase, const std::string& message) {
  write("fatal (" + phase + "): " + message);
}

void RunLog::runEnded(int exitCode) {
  double seconds = static_cast<double>(platform::os().monotonicNanoseconds() - started_) / 1e9;
  char taken[32];
  std::snprintf(taken, sizeof taken, "%.2f s", seconds);
  write("end: exit code " + std::to_string(exitCode) + ", " + taken);
}
