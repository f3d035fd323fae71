/*
 * Keeps one 32-bit high message pointer per conference in HARLOW.HGH, reached by seeking to the
 * conference's slot and then transferring four bytes. A failed read is fatal, while restore
 * returns its failures to the caller. The function at the end matches the file's length to the
 * number of conferences and fills new slots from the conference records.
 */
#include "bbsdata/high_pointer_file.h"

#include <optional>

#include "base/fatal_error.h"
#include "base/record_bytes.h"
#include "bbsdata/velmor_files.h"
#include "sharedio/system_fault.h"

namespace {

constexpr size_t recordSize = 4;

}  // namespace

// Record k - 1 belongs to conference k. The index is the 16-bit conference
// number minus one, kept 16 bits wide, and only then widened.
bool HighPointerFile::seekToRecord(int16_t conference) {
  if (!pointerFile) return false;
  // Conference 3 gives index 2 and so byte offset 8.
  int16_t index = static_cast<int16_t>(conference - 1);
  return pointerFile->seek(static_cast<int64_t>(recordSize) * int32_t{index}, platform::SeekFrom::Start);
}

// Writes at the current position, so callers must seek first; a result of 1 means the record was
// written.
size_t HighPointerFile::writeValue(int32_t pointer) {
  uint8_t bytes[recordSize];
  storeLittle32(bytes, static_cast<uint32_t>(pointer));
  return lockedWrite(bytes, recordSize, 1, pointerFile.get());
}

// The conference's record in one locked read; nothing when it is not there.
std::optional<int32_t> HighPointerFile::readValue(int16_t conference) {
  uint8_t bytes[recordSize];
  // The seek comes first because it also fails when no file is open, which keeps the read from
  // getting a null stream.
  if (!seekToRecord(conference) || lockedRead(bytes, recordSize, 1, pointerFile.get()) != 1) return std::nullopt;
  return static_cast<int32_t>(loadLittle32(bytes));
}

void HighPointerFile::open(const std::string& directory) {
  close();  // one HARLOW.HGH at a time
  std::string path = directory + (directory.empty() ? "" : "\\") + "HARLOW.HGH";
  OpenFailure failure;
  pointerFile = openOrCreateShared(path, ShareMode::DenyNone, &failure);
  // The path is kept as well, so that later faults can name the file.
  pointerPath = path;
  if (!pointerFile) fatalSystemError(failure.error, path, "Unable to open: HARLOW.HGH");
}

void HighPointerFile::fault(const char* message) {
  fatalSystemError(streamError(pointerFile.get()), pointerPath, "%s", message);
}

int32_t HighPointerFile::read(int16_t conference) {
  std::optional<int32_t> pointer = readValue(conference);
  if (!pointer) fault("Disk read error: High message pointer file!");
  return *pointer;
}

// A failed seek is fatal here, but a failed transfer comes back as a count other than 1 for the
// caller to handle.
size_t HighPointerFile::write(int16_t conference, int32_t pointer) {
  if (!seekToRecord(conference)) fault("Disk write error: High message pointer file!");
  return writeValue(pointer);
}

// Undoes a pointer change only if the value is still the expected one. With expected 120 and
// before 100, a stored 120 becomes 100, while a stored 130 stays and still returns true. False
// means the file could not be read or written.
bool HighPointerFile::restore(int16_t conference, int32_t expected, int32_t before) {
  std::optional<int32_t> pointer = readValue(conference);
  if (!pointer) return false;
  if (*pointer != expected) return true;  // not ours to set back
  // The read above moved the position past the record, so it has to be sought again.
  return seekToRecord(conference) && writeValue(before) == 1;
}

void HighPointerFile::flush() {
  // Transfers go straight to the file: there is nothing held back that a
  // flush could fail to write.
  if (pointerFile) (void)pointerFile->flush();
}

void HighPointerFile::sync() {
  if (pointerFile && !pointerFile->syncData()) fault("Disk write error: High message pointer file!");
}

int32_t HighPointerFile::count() {
  if (!pointerFile || !pointerFile->seek(0, platform::SeekFrom::End)) return 0;
  // The division drops an incomplete last record: 22 bytes count as 5.
  return static_cast<int32_t>(pointerFile->tell() / static_cast<int64_t>(recordSize));
}

void HighPointerFile::close() {
  pointerFile.reset();
}

HighPointerReset bringHighPointersInLine(VelmorBase& base) {
  detectFileSharing();
  base.openConferenceFile();
  requireWholeRecords(base.conferenceFile);
  int32_t conferences = recordCount(base.conferenceFile);

  HighPointerFile pointers;
  pointers.open("");
  int32_t oldLength = fileLength(pointers.stream());
  HighPointerReset result;
  // A partial record is not counted: 10 bytes give 2 entries, so the loop starts at conference 3,
  // offset 8, and overwrites the odd bytes.
  result.entriesBefore = oldLength / static_cast<int32_t>(recordSize);
  result.entriesAfter = conferences;

  // Existing entries keep their values; with as many entries as conferences, or more, nothing is
  // written here.
  for (int32_t conference = result.entriesBefore + 1; conference <= conferences; ++conference) {
    readRecord(base.conferenceFile, conference);
    // The reset counts conferences in 32 bits, past the run's 16-bit index.
    if (!pointers.stream()->seek(static_cast<int64_t>(conference - 1) * static_cast<int64_t>(recordSize),
                           platform::SeekFrom::Start) ||
        pointers.writeValue(base.conferenceFile.record.highestMsgNumber()) != 1)
      pointers.fault("Disk write error: HARLOW.HGH");
  }
  int64_t wanted = static_cast<int64_t>(conferences) * static_cast<int64_t>(recordSize);
  if (!lockedTruncate(pointers.stream(), wanted)) pointers.fault("Unable to shorten HARLOW.HGH");

  // Comparing lengths is enough, because the loop writes only beyond the whole records already
  // there.
  result.changed = fileLength(pointers.stream()) != oldLength;
  pointers.close();
  closeRecordFile(base.conferenceFile);
  return result;
}
