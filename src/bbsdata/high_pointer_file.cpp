#include "bbsdata/high_pointer_file.h"

#include "base/fatal_error.h"
#include "bbsdata/velmor_files.h"

namespace {

StreamHandle pointerFile;

constexpr size_t recordSize = 4;

// Record k - 1 belongs to conference k. The index is the 16-bit conference
// number minus one, kept 16 bits wide, and only then widened.
bool seekToRecord(int16_t conference) {
  if (!pointerFile) return false;
  int16_t index = static_cast<int16_t>(conference - 1);
  return pointerFile->seek(static_cast<int64_t>(recordSize) * int32_t{index}, platform::SeekFrom::Start);
}

// At the file's position, in one locked write; the items written.
size_t writeValue(int32_t pointer) {
  uint32_t value = static_cast<uint32_t>(pointer);
  uint8_t bytes[recordSize] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return lockedWrite(bytes, recordSize, 1, pointerFile.get());
}

// Cuts the file to length while holding a lock on the bytes that go, with
// the same retries as every locked transfer, so that no node is in the
// middle of a transfer of them.
void shortenTo(int64_t length, int64_t oldLength) {
  int64_t surplus = oldLength - length;
  if (!lockRegion(pointerFile.get(), length, surplus) || !pointerFile->truncate(length))
    fatalError("Unable to shorten HARLOW.HGH");
  unlockRegion(pointerFile.get(), length, surplus);
}

}  // namespace

void openHighPointerFile(const std::string& directory) {
  closeHighPointerFile();  // one HARLOW.HGH at a time
  std::string path = directory + (directory.empty() ? "" : "\\") + "HARLOW.HGH";
  pointerFile = openOrCreateShared(path, ShareMode::DenyNone);
  if (!pointerFile) fatalError("Unable to open: HARLOW.HGH");
}

int32_t readHighPointer(int16_t conference) {
  if (!seekToRecord(conference)) fatalError("Disk read error: High message pointer file!");
  uint8_t bytes[recordSize];
  if (lockedRead(bytes, recordSize, 1, pointerFile.get()) != 1) fatalError("Disk read error: High message pointer file!");
  uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  return static_cast<int32_t>(value);
}

size_t writeHighPointer(int16_t conference, int32_t pointer) {
  if (!seekToRecord(conference)) fatalError("Disk write error: High message pointer file!");
  return writeValue(pointer);
}

void flushHighPointerFile() {
  if (pointerFile) pointerFile->flush();
}

void syncHighPointerFile() {
  if (pointerFile && !pointerFile->syncData()) fatalError("Disk write error: High message pointer file!");
}

int32_t countHighPointers() {
  if (!pointerFile || !pointerFile->seek(0, platform::SeekFrom::End)) return 0;
  return static_cast<int32_t>(pointerFile->tell() / static_cast<int64_t>(recordSize));
}

void closeHighPointerFile() {
  pointerFile.reset();
}

HighPointerReset bringHighPointersInLine() {
  detectFileSharing();
  openConferenceFile();
  requireWholeRecords(conferenceFile);
  int32_t conferences = recordCount(conferenceFile);

  openHighPointerFile("");
  int32_t oldLength = fileLength(pointerFile.get());
  HighPointerReset result;
  result.entriesBefore = oldLength / static_cast<int32_t>(recordSize);
  result.entriesAfter = conferences;

  for (int32_t conference = result.entriesBefore + 1; conference <= conferences; ++conference) {
    readRecord(conferenceFile, conference);
    // The reset counts conferences in 32 bits, past the run's 16-bit index.
    if (!pointerFile->seek(static_cast<int64_t>(conference - 1) * static_cast<int64_t>(recordSize),
                           platform::SeekFrom::Start) ||
        writeValue(conferenceFile.record.highestMsgNumber()) != 1)
      fatalError("Disk write error: HARLOW.HGH");
  }
  int64_t wanted = static_cast<int64_t>(conferences) * static_cast<int64_t>(recordSize);
  if (fileLength(pointerFile.get()) > wanted) shortenTo(wanted, fileLength(pointerFile.get()));

  result.changed = fileLength(pointerFile.get()) != oldLength;
  closeHighPointerFile();
  closeRecordFile(conferenceFile);
  return result;
}
