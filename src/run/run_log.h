// The record of a run that a sysop reads the morning after: the file named
// by LOGFILE=, appended to, one event a line, date and time first. The log
// never stops the mail: a log that cannot be opened or written costs one
// warning on standard error and the run goes on without it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "platform/system.h"

class RunLog : public RunProgress {
 public:
  RunLog();
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Opens the log (a host path; shownName as the configuration wrote it)
  // for appending. Lines that came before are written first, so the start
  // is never missing from the file.
  void open(const std::string& hostPath, const std::string& shownName);
  bool isOpen() const { return file_ != nullptr; }
  // No LOGFILE=: nothing is kept for a file; warnings still reach standard
  // error.
  void withoutFile();
  // LOGLEVEL=: 2 adds a line for each message.
  void setLevel(int level) { level_ = level; }

  void conferenceStarted(int16_t conference, const std::string& name, const std::string& echoDirectory) override;
  void exportStarted() override {}
  void exported(int32_t) override {}
  void importStarted() override {}
  void imported(int32_t) override {}
  void conferenceFinished(const ConferenceCounts& counts) override;
  void runStarted() override;
  void ignoredLine(int lineNumber, const std::string& text, const std::string& reason) override;
  void messageHandled(MessageFate fate, const MessageSummary& message) override;
  bool followsMessages() const override { return level_ >= 2; }
  void leftAlone(const std::string& fileName, const std::string& why) override;
  void warning(const std::string& text) override;
  void fatal(const std::string& phase, const std::string& message) override;
  void runEnded(int exitCode) override;
  // A fact about the run as a whole, on a line of its own.
  void note(const std::string& text) { write(text); }

 private:
  void write(const std::string& event);
  // error: the system's reason.
  void giveUp(const char* what, int error);
  bool put(const std::string& line);

  int64_t started_;  // the system's monotonic clock
  long processId_;
  std::unique_ptr<platform::File> file_;
  std::string shownName_;
  bool failed_ = false;          // warned once; nothing more is tried
  std::vector<std::string> early_;  // lines from before the log was opened
  int level_ = 1;
  int16_t conference_ = 0;
  std::string echoDosDirectory_;  // as the configuration has it
  std::string echoDirectory_;     // as on disk
};
