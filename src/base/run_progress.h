// How the passes tell what they are doing without knowing who listens: the
// progress screen draws it, a log may write it down. The passes only count
// and call; formatting lives with the listener.
#pragma once

#include <cstdint>
#include <string>

// What one link's passes did, for the listener's summary of the conference.
struct ConferenceCounts {
  int32_t exported = 0;          // local messages written out as stored messages
  int32_t read = 0;              // stored messages read by the import
  int32_t posted = 0;            // stored messages posted into the message base
  int32_t parts = 0;             // messages those became (a long text is split)
  int32_t duplicates = 0;        // passed over: their text was seen before
  int32_t ownExports = 0;        // passed over: written by this run's export, read back
  int32_t mailerReports = 0;     // passed over: written by a mail program
  int32_t refusedByAddress = 0;  // passed over: the link's address rules refused them
  int32_t stillBeingWritten = 0; // left for the next run: another program was writing them
  int32_t strayNames = 0;        // left alone: not a numbered stored message
  int32_t notFiles = 0;          // left alone: a link, FIFO, device or directory, never opened
  int32_t unreadable = 0;        // left for the next run: could not be opened or read
  int32_t found = 0;             // numbered stored messages in the echo directory
};

// What became of one message, for a log that names each one.
enum class MessageFate {
  Exported,          // written out as fileName from Velmor message velmorNumber
  Posted,            // fileName posted as `parts` messages, the last velmorNumber
  Duplicate,         // passed over: its text was seen before
  OwnExport,         // passed over: this run's own export, read back
  MailerReport,      // passed over: written by a mail program
  NoText,            // passed over: nothing could be read; looked at again next run
  RefusedByAddress,  // refused by the link's address rules
};

// The message as its header has it; the texts are the header's bytes, as
// they came from outside.
struct MessageSummary {
  std::string fileName;      // in the echo directory; empty when not known
  int32_t velmorNumber = 0;  // 0 when none
  int32_t parts = 0;         // Posted only
  std::string from, to, subject;
};

class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // Calls come in this order for each link: conferenceStarted, exportStarted,
  // exported (after each message), importStarted, imported (after each part
  // posted), conferenceFinished.
  virtual void conferenceStarted(int16_t conference, const std::string& name, const std::string& echoDirectory) = 0;
  virtual void exportStarted() = 0;
  virtual void exported(int32_t total) = 0;
  virtual void importStarted() = 0;
  virtual void imported(int32_t partsTotal) = 0;
  virtual void conferenceFinished(const ConferenceCounts& counts) = 0;

  // The run as a whole, for a record of it; the screen shows none of these.
  // runStarted comes first, runEnded last; the others where they happen.
  virtual void runStarted() {}
  // A configuration line that looks like a key line but was not taken.
  virtual void ignoredLine(int /*lineNumber*/, const std::string& /*text*/, const std::string& /*reason*/) {}
  // One message exported, posted, passed over or refused, as it happens.
  virtual void messageHandled(MessageFate /*fate*/, const MessageSummary& /*message*/) {}
  // False when messageHandled drops every call: the passes then spare
  // themselves the summaries' texts.
  virtual bool followsMessages() const { return true; }
  // A file of the echo directory the import left where it lies, and why
  // (a stray name, a file another program is still writing).
  virtual void leftAlone(const std::string& /*fileName*/, const std::string& /*why*/) {}
  // Something a sysop should know about that does not stop the run.
  virtual void warning(const std::string& /*text*/) {}
  // The message that ends the run, with the phase it ended.
  virtual void fatal(const std::string& /*phase*/, const std::string& /*message*/) {}
  virtual void runEnded(int /*exitCode*/) {}
};
