#include "import/post_message.h"

#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/high_pointer_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/own_postings.h"
#include "bbsdata/user_files.h"
#include "bbsdata/velmor_paths.h"
#include "fidomsg/dupe_ring.h"
#include "sharedio/system_fault.h"
#include "import/import_journal.h"

namespace {

void tell(ImportPosting& posting, const std::string& text) {
  if (posting.progress) posting.progress->warning(text);
}

std::string conferenceText(const ImportPosting& posting) {
  return "conference " + std::to_string(posting.work->conference);
}

// Takes one part back, the last step first. False when the part has to
// stay: another program's header record lies after its own.
bool takeBackPart(ImportPosting& posting, const PartUndo& part) {
  ConferenceWork& work = *posting.work;
  HeaderFile& headerFile = work.headerFile;
  if (part.headerStart >= 0 && headerFile.openFlag) {
    Stream* headers = headerFile.stream.get();
    if (fileLength(headers) > part.headerStart + MessageHeaderRecord::size) return false;
    if (!lockedTruncate(headers, part.headerStart)) return false;
  }
  for (auto change = part.counters.rbegin(); change != part.counters.rend(); ++change)
    if (!restoreCounter(*change)) tell(posting, "A counter of " + change->file->storedPath + " could not be set back");
  if (part.ownEntryAt >= 0 && !work.ownPostings.takeBack(part.ownEntryAt))
    tell(posting, "The entry of message " + std::to_string(part.number) + " in " +
                      ownPostingsFileName(work.conference) + " could not be taken back");
  if (part.pointerMoved) {
    if (!work.pointerFile.restore(work.conference, part.number, part.pointerBefore))
      tell(posting, "The HARLOW.HGH pointer of " + conferenceText(posting) + " could not be set back");
    posting.highPointer = part.pointerBefore;
  }
  if (part.number != 0) {
    CounterChange counter{&posting.base->conferenceFile, work.conference,
                          static_cast<int32_t>(ConferenceRecord::highestMsgNumberOffset), 4, part.number - 1,
                          part.number};
    if (!restoreCounter(counter))
      tell(posting, "The message counter of " + conferenceText(posting) + " could not be set back from " +
                        std::to_string(part.number));
  }
  if (part.textStart >= 0 && work.textFile) {
    Stream* text = work.textFile.get();
    int64_t length = fileLength(text);
    if (length > part.textEnd || !lockedTruncate(text, part.textStart))
      tell(posting, "Text left unused in " + work.textPath + " at " + std::to_string(part.textStart));
  }
  return true;
}

// The undo the fatal error runs: every part of the stored message in hand,
// the last first, as far as they can be taken back cleanly.
void takeBackStoredMessage(void* context) {
  ImportPosting* posting = static_cast<ImportPosting*>(context);
  if (!posting) return;
  std::vector<PartUndo>& parts = posting->undo.parts;
  size_t kept = parts.size();
  while (kept > 0 && takeBackPart(*posting, parts[kept - 1])) --kept;
  if (kept > 0) {
    // Those parts are in the base for good: the message must count as seen.
    bool stored = tryNoteImportedMessage(*posting->work, posting->work->ring.lastAdded(), parts.front().number, parts[kept - 1].number);
    tell(*posting, std::to_string(kept) + " of " + std::to_string(parts.size()) + " parts stay posted in " +
                       conferenceText(*posting) + ": another program posted after them" +
                       (stored ? "; the message counts as seen" : "; its ring entry could not be stored"));
  } else {
    // The message goes as it came: the next run takes it afresh.
    posting->work->ring.takeBackEntry();
    if (!parts.empty()) tell(*posting, "The posting into " + conferenceText(*posting) + " was taken back");
  }
  parts.clear();
  posting->undo.active = false;
}

void raiseSystemCounter(VelmorBase& base, PartUndo& part) {
  base.readSystemRecord();
  SystemRecord& system = base.systemFile.record;
  int16_t before = system.postedCount();
  system.setPostedCount(static_cast<int16_t>(before + 1));
  part.counters.push_back({&base.systemFile, 1, static_cast<int32_t>(SystemRecord::postedCountOffset), 2, before,
                           system.postedCount()});
  base.writeSystemRecord();
}

}  // namespace

void beginStoredMessage(ImportPosting& posting) {
  posting.undo.parts.clear();
  posting.undo.active = true;
  setFatalUndo({takeBackStoredMessage, &posting});
}

void finishStoredMessage(ImportPosting& posting) {
  posting.undo.parts.clear();
  posting.undo.active = false;
  clearFatalUndo(&posting);
}

void postImportedMessage(ImportPosting& posting) {
  bool byItself = !posting.undo.active;
  if (byItself) beginStoredMessage(posting);
  posting.undo.parts.emplace_back();
  PartUndo& part = posting.undo.parts.back();
  ConferenceWork& work = *posting.work;
  int16_t conference = work.conference;
  HeaderFile& headerFile = work.headerFile;
  HighPointerFile& pointerFile = work.pointerFile;
  Stream* textFile = work.textFile.get();
  // A full header file, or one that is not whole, ends the run before any
  // byte of the part is written.
  headerFile.requireRoom();

  // The text goes first, so a header never points at text that is not there
  // and a number is never taken for a text that could not be written.
  TextPlacement placement = appendMessageText(textFile, work.bodyBuffer.text, std::strlen(work.bodyBuffer.text));
  part.textStart = placement.textOffset;
  part.textEnd = int64_t{placement.textOffset} + placement.textLength;
  if (!placement.written) {
    fatalSystemError(streamError(textFile), work.textPath, "Disk write error: %s!", work.textPath.c_str());
  }

  // Read afresh for every part: other nodes post into the conference too.
  VelmorBase& base = *posting.base;
  base.readConferenceRecord(conference);
  int32_t number = base.conferenceFile.record.highestMsgNumber() + 1;
  base.conferenceFile.record.setHighestMsgNumber(number);
  part.number = number;  // entered before the write: a write that fails half way is set back too
  base.writeConferenceRecord(conference);

  MessageHeaderRecord& header = headerFile.record;
  header.setMsgNumber(number);
  header.setAuxNumber(0);
  header.setFromHash(nameHash(header.fromName()));
  header.setToHash(nameHash(header.toName()));
  header.setTextOffset(placement.textOffset);
  header.setTextLength(placement.textLength);

  // A pointer that stood above the new number is set down to it, as ever.
  if (posting.highPointer >= number - 1) {
    part.pointerMoved = true;
    part.pointerBefore = posting.highPointer;
    if (pointerFile.write(conference, number) != 1) pointerFile.fault("Disk write error: High message pointer file!");
    posting.highPointer = number;
  } else {
    part.ownEntryAt = work.ownPostings.append(conference, {number, headerFingerprint(header)});
  }

  int16_t records = headerFile.usableCount();
  part.headerStart = int64_t{records} * MessageHeaderRecord::size;
  headerFile.write(records + 1);
  // Transfers go straight to the file: a flush has nothing held back to lose.
  (void)textFile->flush();
  pointerFile.flush();

  recordPostedMessage(base, header.fromName(), header.toName(), conference, &part.counters);
  raiseSystemCounter(base, part);

  if (byItself) finishStoredMessage(posting);
  ++posting.counts->parts;
  posting.progress->imported(posting.counts->parts);
}
