#include "import/import_pass.h"

#include <string>

#include "base/fatal_error.h"
#include "bbsdata/high_pointer_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/own_postings.h"
#include "bbsdata/velmor_files.h"
#include "config/run_config.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/stored_message.h"
#include "import/import_journal.h"
#include "import/imported_message.h"
#include "import/post_message.h"
#include "platform/system.h"
#include "sharedio/stop_point.h"
#include "sharedio/system_fault.h"

namespace {

// A found file is opened under the name it was found by: rebuilt from its
// number, 007.MSG would open 7.MSG, another message or none at all.
std::string storedMessagePath(const std::string& directory, const std::string& foundName) {
  return directory + "\\" + foundName;
}

bool sameFile(const platform::FileFacts& before, const platform::FileFacts& after) {
  return before.ok && after.ok && before.size == after.size && before.modifiedNanoseconds == after.modifiedNanoseconds;
}

// Whether the file's last byte is the NUL that ends a whole stored message;
// the text read holds it unless the file is longer than what is read.
bool endsInNul(const MsgBuffer& msgBuffer, Stream* file, int64_t size, size_t textRead, size_t wanted) {
  if (textRead == wanted && static_cast<int64_t>(storedMsgHeaderSize + wanted) == size)
    return msgBuffer.text[textRead - 1] == '\0';
  char last = 1;
  return file->seek(size - 1, platform::SeekFrom::Start) && lockedRead(&last, 1, 1, file) == 1 && last == '\0';
}

bool recentlyModified(const platform::FileFacts& facts, int64_t quietSeconds) {
  return platform::os().nowNanoseconds() - facts.modifiedNanoseconds < quietSeconds * 1000000000;
}

// Postings between two sync points: what a power cut may post twice, and
// what the journal holds unconfirmed.
constexpr int32_t importBatch = 2048;

// A sync point: the journal entries, then the postings and the counters
// that count them reach the disk, then the pointer past them. The writes
// are started together, so the first sync commits them all. The ring is
// written only once the conference is done, after the last sync point; a
// power cut before it is settled from the journal (import_journal.h).
void syncPostings(VelmorBase& base, ConferenceWork& work) {
  HeaderFile& headerFile = work.headerFile;
  struct File {
    Stream* stream;
    std::string path;
  };
  File files[] = {{work.textFile.get(), work.textPath},
                  {headerFile.stream.get(), headerFile.storedPath},
                  {base.conferenceFile.stream.get(), base.conferenceFile.storedPath},
                  {base.systemFile.stream.get(), base.systemFile.storedPath},
                  {base.userFile.stream.get(), base.userFile.storedPath},
                  {base.userConferenceFile.stream.get(), base.userConferenceFile.storedPath}};
  for (const File& file : files)
    if (file.stream) file.stream->startWriteback();
  // A sync that fails ends the run as a failed write would: the ring must
  // not reach the disk ahead of postings that may not have.
  auto sync = [](const File& file) {
    if (file.stream && !file.stream->syncData())
      fatalSystemError(file.stream->lastError(), file.path, "Disk write error: %s!", file.path.c_str());
  };
  // The journal first: an entry on disk before its posting is dropped by
  // the next run's settlement, a posting on disk without its entry would be
  // posted again. The own postings name headers, so they go before them too.
  sync({work.journal.stream.get(), work.journal.name});
  work.ownPostings.close();
  for (const File& file : files) sync(file);
  work.pointerFile.sync();
}

enum class ReadResult { Read, PassedBy, StillBeingWritten, LeftAlone };

struct StoredRead {
  ReadResult result = ReadResult::PassedBy;
  std::string why;  // LeftAlone: what stopped the read
  bool notAFile = false;
};

class RetriesForStoredMessage {
 public:
  explicit RetriesForStoredMessage(const StoredMessageWaits& waits) : saved_(retryPolicy().attempts) {
    if (waits.busyWaitSpent) retryPolicy().attempts = 1;
  }
  ~RetriesForStoredMessage() { retryPolicy().attempts = saved_; }

 private:
  int saved_;
};

std::string openFailureText(const OpenFailure& failure) {
  switch (failure.status) {
    case platform::OpenStatus::NotRegular:
      return std::string("a ") + platform::fileKindName(failure.kind) + ", not a file: never read";
    case platform::OpenStatus::Busy: return "in use by another program; tried again by the next run";
    case platform::OpenStatus::Missing: return "gone since the directory was read";
    default:
      return "cannot be opened (" + platform::errorText(failure.error) + "); tried again by the next run";
  }
}

StoredRead leftAlone(std::string why, bool notAFile = false) { return {ReadResult::LeftAlone, std::move(why), notAFile}; }

// Reads the stored message into msgBuffer. PassedBy for a header without
// text; StillBeingWritten for a file another program is still writing (see
// import_pass.h; quietSeconds from the configuration); LeftAlone for one that cannot be opened or read, or is
// no regular file (a link, a FIFO, a device swapped in since the listing):
// that one file waits, the run goes on. Only read: a stored message is
// never opened for writing.
StoredRead readStoredMessage(const std::string& path, MsgBuffer& msgBuffer, StoredMessageWaits& waits,
                             int64_t quietSeconds) {
  if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
  RetriesForStoredMessage retries(waits);
  OpenFailure failure;
  StreamHandle file = openShared(path, "rb", ShareMode::DenyNone, &failure);
  if (!file) {
    if (failure.status == platform::OpenStatus::Busy) waits.busyWaitSpent = true;
    return leftAlone(openFailureText(failure), failure.status == platform::OpenStatus::NotRegular);
  }
  platform::FileFacts before = file->facts();
  int64_t size = before.ok ? before.size : fileLength(file.get());
  size_t wanted = static_cast<size_t>(importedTextLength(size));
  if (wanted == 0) {
    // A tosser that has created the file and not yet written it.
    return {before.ok && recentlyModified(before, quietSeconds) ? ReadResult::StillBeingWritten : ReadResult::PassedBy, ""};
  }
  msgBuffer.header.clear();
  bool headerRead = lockedRead(msgBuffer.header.bytes.data(), storedMsgHeaderSize, 1, file.get()) == 1;
  size_t textRead = headerRead ? lockedRead(msgBuffer.text, 1, wanted, file.get()) : 0;
  bool whole = textRead > 0 && endsInNul(msgBuffer, file.get(), size, textRead, wanted);
  platform::FileFacts after = file->facts();
  file.reset();
  if (!headerRead || textRead == 0) {
    // Its CRC is not entered, so the next run reads it again.
    waits.busyWaitSpent = true;
    return leftAlone("cannot be read (locked by another program, or a read error); tried again by the next run");
  }
  if (!sameFile(before, after) || (!whole && recentlyModified(after, quietSeconds))) return {ReadResult::StillBeingWritten, ""};
  msgBuffer.text[textRead] = '\0';
  return {ReadResult::Read, ""};
}

// The stored message in msgBuffer as the log names it, header texts as they came.
MessageSummary summaryOf(const MsgBuffer& msgBuffer, const std::string& foundName) {
  const StoredMsgHeader& stored = msgBuffer.header;
  return {foundName, 0, 0, stored.fromUserName(), stored.toUserName(), stored.subject()};
}

// ownExport: the file is one this run's export wrote; read back, its text is
// in the ring, and it is counted apart from the duplicates.
void importStoredMessage(ImportPosting& posting, StoredMessageWaits& waits, const RunConfig& config,
                         const std::string& foundName, bool ownExport) {
  ConferenceCounts& counts = *posting.counts;
  RunProgress& progress = *posting.progress;
  ConferenceWork& work = *posting.work;
  MsgBuffer& msgBuffer = work.msgBuffer;
  BodyBuffer& bodyBuffer = work.bodyBuffer;
  HeaderFile& headerFile = work.headerFile;
  // What became of the message, told with its header's texts to whoever
  // follows the messages (nobody, below LOGLEVEL=2: then nothing is built).
  bool followed = progress.followsMessages();
  auto tell = [&](MessageFate fate, int32_t parts = 0) {
    if (!followed) return;
    MessageSummary summary = summaryOf(msgBuffer, foundName);
    summary.parts = parts;
    if (parts > 0) summary.velmorNumber = headerFile.record.msgNumber();  // the last part's
    progress.messageHandled(fate, summary);
  };
  StoredRead read = readStoredMessage(storedMessagePath(work.directory, foundName), msgBuffer, waits,
                                      config.stillWritingQuietSeconds);
  if (read.result == ReadResult::StillBeingWritten) {
    ++counts.stillBeingWritten;
    progress.leftAlone(foundName, "still being written; taken by the next run");
  }
  if (read.result == ReadResult::LeftAlone) {
    ++(read.notAFile ? counts.notFiles : counts.unreadable);
    progress.leftAlone(foundName, read.why);
  }
  if (read.result == ReadResult::PassedBy && followed) progress.messageHandled(MessageFate::NoText, {foundName});
  if (read.result != ReadResult::Read) return;
  ++counts.read;
  uint32_t crc = prepareImportedText(msgBuffer.text, bodyBuffer.text);
  if (work.ring.findInSorted(crc) != -1) {
    ++(ownExport ? counts.ownExports : counts.duplicates);
    tell(ownExport ? MessageFate::OwnExport : MessageFate::Duplicate);
    return;
  }
  // From here on the message counts as seen, whatever the tests below decide.
  work.ring.add(crc);

  headerFile.clearRecord();
  int32_t partsBefore = counts.parts;
  beginStoredMessage(posting);
  int32_t firstNumber = 0, lastNumber = 0;
  auto postPart = [&posting, &headerFile, &firstNumber, &lastNumber] {
    postImportedMessage(posting);
    lastNumber = headerFile.record.msgNumber();
    if (firstNumber == 0) firstNumber = lastNumber;
  };
  HeaderVerdict verdict =
      convertImportedMessage(msgBuffer.header, msgBuffer.text, bodyBuffer.text, sizeof bodyBuffer.text, work.link,
                             posting.netmail, posting.network, config, headerFile.record, postPart);
  // Written right after the last part is posted (or the message refused): a
  // kill before this write is the one way a message gets posted twice. Into
  // the journal, not the ring: the ring must not reach the disk before the
  // postings (import_journal.h).
  noteImportedMessage(work, crc, firstNumber, lastNumber);
  finishStoredMessage(posting);
  if (verdict == HeaderVerdict::MailerReport) {
    ++counts.mailerReports;
    tell(MessageFate::MailerReport);
  }
  if (verdict == HeaderVerdict::RefusedByAddress) {
    ++counts.refusedByAddress;
    tell(MessageFate::RefusedByAddress);
  }
  if (verdict != HeaderVerdict::Taken || counts.parts == partsBefore) return;
  ++counts.posted;
  tell(MessageFate::Posted, counts.parts - partsBefore);
}

}  // namespace

void reportNotFiles(const std::vector<platform::PassedOverName>& names, RunProgress& progress,
                    ConferenceCounts& counts) {
  for (const platform::PassedOverName& name : names) {
    ++counts.notFiles;
    progress.leftAlone(name.name, std::string("a ") + platform::fileKindName(name.kind) + ", not a file: never opened");
  }
}

void importConference(VelmorBase& base, ConferenceWork& work, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, StoredMessageWaits& waits, const std::vector<std::string>& storedNames,
                      size_t ownExportsFrom) {
  ImportPosting posting;
  posting.base = &base;
  posting.work = &work;
  posting.progress = &progress;
  posting.counts = &counts;

  // The conference's kind does not change while the run works; the highest
  // number is read afresh for every posting (post_message.cpp).
  posting.netmail = work.record.netmailFlag() != 0;
  posting.network = work.record.networkFlag() != 0;
  posting.highPointer = work.openPassFiles();

  progress.importStarted();
  int32_t partsSynced = 0;
  for (size_t i = 0; i < storedNames.size(); ++i) {
    const std::string& name = storedNames[i];
    // One stray file (NEWS.MSG) must not stop every nightly run: it is left
    // where it lies, for the sysop to see in the log.
    if (!isStoredMessageName(name)) {
      ++counts.strayNames;
      progress.leftAlone(name, "not a numbered stored message");
      continue;
    }
    ++counts.found;
    importStoredMessage(posting, waits, config, name, i >= ownExportsFrom);
    if (counts.parts - partsSynced >= importBatch) {
      syncPostings(base, work);
      partsSynced = counts.parts;
    }
    endRunIfStopRequested();
  }

  syncPostings(base, work);
  work.closePassFiles();
}
