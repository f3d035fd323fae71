#include "import/import_journal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/record_bytes.h"
#include "bbsdata/high_pointer_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_paths.h"
#include "conference/conference_work.h"
#include "fidomsg/dupe_ring.h"
#include "sharedio/shared_io.h"
#include "sharedio/system_fault.h"

namespace {

constexpr size_t entrySize = 12;

struct Entry {
  uint32_t crc;
  int32_t first, last;
};

// The journal begins with a 4-byte mark, written and synced before the
// conference's first posting: while it is there, an import of ours into the
// conference has not finished, and a torn header at the end of the header
// file is ours.
constexpr int64_t markSize = 4;

std::vector<Entry> readEntries(JournalFile& file) {
  StreamHandle& journal = file.stream;
  const std::string& journalName = file.name;

  std::vector<Entry> entries;
  int32_t length = fileLength(journal.get());
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(length, 0)));
  if (!bytes.empty() && (!journal->seek(0, platform::SeekFrom::Start) ||
                         lockedRead(bytes.data(), 1, bytes.size(), journal.get()) != bytes.size()))
    fatalSystemError(journal->lastError(), journalName, "Disk read error: %s!", journalName.c_str());
  // A cut entry (a power cut in its write) counts as not written.
  size_t at = markSize;
  for (; at + entrySize <= bytes.size(); at += entrySize) {
    const uint8_t* p = bytes.data() + at;
    entries.push_back({loadLittle32(p), static_cast<int32_t>(loadLittle32(p + 4)), static_cast<int32_t>(loadLittle32(p + 8))});
  }
  file.end = markSize + static_cast<int64_t>(entries.size() * entrySize);
  return entries;
}

std::string nameOfJournal(int16_t conference) { return std::to_string(conference) + ".PND"; }

// Marks the import as begun, durably, name and all.
void writeMark(JournalFile& file, bool created) {
  StreamHandle& journal = file.stream;
  const std::string& journalName = file.name;

  uint8_t mark[markSize] = {'P', 'N', 'D', 1};
  if (!journal->seek(0, platform::SeekFrom::Start) || lockedWrite(mark, markSize, 1, journal.get()) != 1 ||
      !journal->syncData())
    fatalSystemError(journal->lastError(), journalName, "Disk write error: %s!", journalName.c_str());
  if (created) syncDirectoryOrEnd(".");
}

bool textWhole(Stream* textFile, int32_t textSize, const MessageHeaderRecord& header) {
  int64_t offset = header.textOffset(), length = header.textLength();
  if (offset < 0 || length < 1 || offset + length > textSize) return false;
  char last = 1;
  return textFile->seek(offset + length - 1, platform::SeekFrom::Start) && lockedRead(&last, 1, 1, textFile) == 1 &&
         last == '\0';
}

bool ours(const std::vector<Entry>& entries, int32_t number) {
  return std::any_of(entries.begin(), entries.end(),
                     [number](const Entry& e) { return e.first != 0 && e.first <= number && number <= e.last; });
}

// The settlement of one conference's journal, over the conference's files
// and the base, with the text file open for its length.
class JournalSettlement {
 public:
  JournalSettlement(VelmorBase& base, ConferenceWork& work) : base_(base), work_(work) {}
  void run();

 private:
  bool openJournal();
  int16_t mendMessageBase();
  bool posted(int32_t number);
  void enterEntries(const std::vector<Entry>& entries, int16_t records);
  void movePointerOverOwnPostings(const std::vector<Entry>& valid, int16_t records);

  VelmorBase& base_;
  ConferenceWork& work_;
  StreamHandle textFile_;
  int32_t textSize_ = 0;
};

void JournalSettlement::run() {
  JournalFile& journal = work_.journal;
  bool existed = openJournal();
  bool marked = fileLength(journal.stream.get()) >= markSize;
  std::vector<Entry> entries = readEntries(journal);

  work_.headerFile.open(work_.headerPath);
  textFile_ = openMessageTextFile(work_.textPath);
  int16_t records = mendMessageBase();
  if (!entries.empty()) enterEntries(entries, records);
  textFile_.reset();
  work_.headerFile.close();
  if (!marked) writeMark(journal, !existed);
}

// Opens the journal, created when missing; whether it was there before.
bool JournalSettlement::openJournal() {
  JournalFile& journal = work_.journal;
  journal.stream.reset();
  journal.name = nameOfJournal(work_.conference);
  bool existed = platform::os().pathFacts(journal.name).exists;
  OpenFailure failure;
  journal.stream = openOrCreateShared(journal.name, ShareMode::DenyWrite, &failure);
  if (!journal.stream) fatalSystemError(failure.error, journal.name, "Unable to open: %s", journal.name.c_str());
  return existed;
}

// Cuts off the trailing headers a power cut left without their text (only
// whole records are looked at), and moves the conference's counter up to
// the last header. Returns the headers.
int16_t JournalSettlement::mendMessageBase() {
  HeaderFile& headerFile = work_.headerFile;
  textSize_ = fileLength(textFile_.get());
  int16_t records = headerFile.usableCount();
  int16_t whole = records;
  while (whole > 0) {
    headerFile.read(whole);
    if (textWhole(textFile_.get(), textSize_, headerFile.record)) break;
    --whole;
  }
  if (whole < records && !headerFile.stream->truncate(int64_t{whole} * MessageHeaderRecord::size))
    fatalSystemError(headerFile.stream->lastError(), headerFile.storedPath, "Disk write error: %s!",
                     headerFile.storedPath.c_str());
  if (whole == 0) return 0;
  headerFile.read(whole);
  int32_t last = headerFile.record.msgNumber();
  // Read afresh before it is written: another node may be posting.
  work_.readRecord(base_);
  if (work_.record.highestMsgNumber() < last) {
    base_.conferenceFile.record.setHighestMsgNumber(last);
    base_.writeConferenceRecord(work_.conference);
    work_.record = base_.conferenceFile.record;
  }
  return whole;
}

// Whether the posting numbered `number` is in the base with its text.
bool JournalSettlement::posted(int32_t number) {
  HeaderFile& headerFile = work_.headerFile;
  int16_t k = headerFile.findFirstFrom(number);
  if (k == -1) return false;
  headerFile.read(k);
  return headerFile.record.msgNumber() == number && textWhole(textFile_.get(), textSize_, headerFile.record);
}

// An entry whose posting is in the base goes into the ring (once); one
// whose posting is not is dropped, and its message is posted again.
void JournalSettlement::enterEntries(const std::vector<Entry>& entries, int16_t records) {
  std::vector<Entry> valid;
  for (const Entry& entry : entries) {
    if (entry.first != 0 && !posted(entry.last)) continue;
    valid.push_back(entry);
    const uint32_t* crcs = work_.ring.live().crcs;
    if (std::find(crcs, crcs + ringSlots, entry.crc) == crcs + ringSlots) work_.ring.add(entry.crc);
  }
  movePointerOverOwnPostings(valid, records);
}

// Our own postings just above the pointer were never the export's to send.
void JournalSettlement::movePointerOverOwnPostings(const std::vector<Entry>& valid, int16_t records) {
  HeaderFile& headerFile = work_.headerFile;
  HighPointerFile& pointerFile = work_.pointerFile;
  int16_t conference = work_.conference;

  pointerFile.open("");
  int32_t pointer = pointerFile.read(conference), moved = pointer;
  int16_t k = headerFile.findFirstFrom(pointer + 1);
  for (; k != -1 && k <= records; ++k) {
    headerFile.read(k);
    if (!ours(valid, headerFile.record.msgNumber())) break;
    moved = headerFile.record.msgNumber();
  }
  if (moved != pointer) {
    if (pointerFile.write(conference, moved) != 1) fatalError("Disk write error: High message pointer file!");
    pointerFile.sync();
  }
  pointerFile.close();
}

}  // namespace

void cutTornHeader(const VelmorBase& base, int16_t conference) {
  platform::PathFacts journalFacts = platform::os().pathFacts(nameOfJournal(conference));
  if (!journalFacts.exists || journalFacts.size < markSize) return;
  std::string header = base.dataPath(headerFileName(conference));
  platform::PathFacts facts = platform::os().pathFacts(header);
  constexpr int64_t recordSize = MessageHeaderRecord::size;
  if (!facts.exists || facts.directory || facts.size % recordSize == 0) return;
  HeaderFile headerFile;
  headerFile.open(header);
  if (!headerFile.stream->truncate(facts.size / recordSize * recordSize))
    fatalSystemError(headerFile.stream->lastError(), headerFile.storedPath, "Disk write error: %s!",
                     headerFile.storedPath.c_str());
}

void settleImportJournal(VelmorBase& base, ConferenceWork& work) { JournalSettlement(base, work).run(); }

bool tryNoteImportedMessage(ConferenceWork& work, uint32_t crc, int32_t firstNumber, int32_t lastNumber) {
  StreamHandle& journal = work.journal.stream;

  if (!journal) return true;
  uint8_t bytes[entrySize];
  storeLittle32(bytes, crc);
  storeLittle32(bytes + 4, static_cast<uint32_t>(firstNumber));
  storeLittle32(bytes + 8, static_cast<uint32_t>(lastNumber));
  // A plain write: the journal is held deny-write, no other program writes
  // it, and a region lock around each entry would cost more than the entry.
  if (!journal->seek(work.journal.end, platform::SeekFrom::Start) || journal->write(bytes, entrySize, 1) != 1) return false;
  work.journal.end += entrySize;
  return true;
}

void noteImportedMessage(ConferenceWork& work, uint32_t crc, int32_t firstNumber, int32_t lastNumber) {
  StreamHandle& journal = work.journal.stream;
  std::string& journalName = work.journal.name;

  if (!tryNoteImportedMessage(work, crc, firstNumber, lastNumber))
    fatalSystemError(journal->lastError(), journalName, "Disk write error: %s!", journalName.c_str());
}

void clearImportJournal(ConferenceWork& work) {
  StreamHandle& journal = work.journal.stream;
  const std::string& journalName = work.journal.name;
  if (!journal) return;
  if (!journal->truncate(0))
    fatalSystemError(journal->lastError(), journalName, "Disk write error: %s!", journalName.c_str());
  journal.reset();
  work.journal.end = 0;
}
