/*
 * Brings HARLOW.HGH to exactly four bytes per conference record. The conference count is taken
 * first, then missing entries are filled from the conference records, and last any surplus is cut
 * off under a lock. Faults end the run, so the helpers return only after success.
 */
#include "bbsdata/high_pointer_reset.h"

#include "base/fatal_error.h"
#include "bbsdata/velmor_files.h"
#include "sharedio/shared_io.h"

namespace {

constexpr const char* highPointerPath = "HARLOW.HGH";
constexpr int32_t entrySize = 4;

Stream* openHighPointers() {
  bool missing = false;
  Stream* stream = openShared(highPointerPath, "r+b", ShareMode::DenyNone, &missing);
  // "w+b" empties an existing file, so it is tried only when the first open reported the file
  // missing.
  if (!stream && missing) stream = openShared(highPointerPath, "w+b", ShareMode::DenyNone);
  if (!stream) fatalError("Unable to open: %s", highPointerPath);
  return stream;
}

void writeEntry(Stream* stream, int32_t conference, int32_t value) {
  uint8_t bytes[entrySize];
  for (int i = 0; i < entrySize; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  if (!stream->seek(static_cast<int64_t>(conference - 1) * entrySize, platform::SeekFrom::Start) ||
      lockedWrite(bytes, entrySize, 1, stream) != 1)
    fatalError("Disk write error: %s", highPointerPath);
}

// Cuts the file to length while holding a lock on the bytes that go, with
// the same retries as every locked transfer, so that no node is in the
// middle of a transfer of them.
void shortenTo(Stream* stream, int64_t length, int64_t oldLength) {
  int64_t surplus = oldLength - length;
  // Without file sharing there is nothing to lock, so the retry loop is skipped.
  bool locked = !sharingActive;
  for (int attempt = 0; !locked && attempt < retryPolicy().attempts; ++attempt) {
    locked = stream->tryLock(length, surplus);
    if (!locked) platform::os().pause(retryPolicy().pauseMilliseconds);
  }
  if (!locked || !stream->truncate(length)) fatalError("Unable to shorten %s", highPointerPath);
  if (sharingActive) stream->unlock(length, surplus);
}

}  // namespace

HighPointerReset bringHighPointersInLine() {
  detectFileSharing();
  openConferenceFile();
  int32_t conferences = recordCount(conferenceFile);

  Stream* stream = openHighPointers();
  int32_t oldLength = fileLength(stream);
  HighPointerReset result;
  result.entriesBefore = oldLength / entrySize;
  result.entriesAfter = conferences;

  // A partial tail is overwritten: 10 bytes give 2 whole entries, and entry 3 goes to offset 8,
  // over the two stray bytes.
  for (int32_t conference = result.entriesBefore + 1; conference <= conferences; ++conference) {
    readRecord(conferenceFile, conference);
    writeEntry(stream, conference, conferenceFile.record.highestMsgNumber());
  }
  int64_t wanted = static_cast<int64_t>(conferences) * entrySize;
  if (fileLength(stream) > wanted) shortenTo(stream, wanted, fileLength(stream));

  // Lengths are compared, not entry counts, so cutting only a partial tail also counts as a
  // change.
  result.changed = fileLength(stream) != oldLength;
  closeStream(stream);
  closeRecordFile(conferenceFile);
  return result;
}
