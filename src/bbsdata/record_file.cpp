#include "bbsdata/record_file.h"

#include <cstring>
#include <utility>

#include "base/ascii.h"
#include "base/fatal_error.h"
#include "bbsdata/velmor_paths.h"

namespace {

int64_t recordStart(const RecordFile& file, int32_t k) {
  return (static_cast<int64_t>(k) - 1) * file.recordSize();
}

// Whether record k lies wholly inside the file as it is now.
bool recordInFile(RecordFile& file, int32_t k) {
  if (k < 1) return false;
  return recordStart(file, k) + file.recordSize() <= fileLength(file.stream.get());
}

enum class Transfer { Read, Write };

// One attempt: seek and one locked transfer of the whole record.
bool transferOnce(RecordFile& file, int32_t k, Transfer direction) {
  if (!file.stream->seek(recordStart(file, k), platform::SeekFrom::Start)) return false;
  size_t items = direction == Transfer::Read
                     ? lockedRead(file.buffer(), static_cast<size_t>(file.recordSize()), 1, file.stream.get())
                     : lockedWrite(file.buffer(), static_cast<size_t>(file.recordSize()), 1, file.stream.get());
  return items == 1;
}

// Velmor keeps trying until the transfer goes through, reopening the file
// between attempts, which outlasts a record held locked by another node for
// longer than the lock retries. Trying for ever would hang an unattended run
// on a file that has gone bad, so the reopen rounds are bounded; each round
// already waits out the full lock retries.
bool transferWithRetries(RecordFile& file, int32_t k, Transfer direction) {
  for (int round = 0; round <= recordReopenRounds; ++round) {
    if (round > 0) {
      std::string path = file.storedPath;  // openRecordFile overwrites it
      openRecordFile(file, path);
    }
    if (!file.openFlag) return false;
    // A record past the end can never be read, however often we try: other
    // programs write the index and user files, and a short one answers as
    // empty records (a free index slot, a user left alone).
    if (direction == Transfer::Read && !recordInFile(file, k)) {
      std::memset(file.buffer(), 0, static_cast<size_t>(file.recordSize()));
      return false;
    }
    if (transferOnce(file, k, direction)) return true;
  }
  if (direction == Transfer::Read) fatalError("Disk read error: %s", file.storedPath.c_str());
  fatalError("Disk write error: %s", file.storedPath.c_str());
}

}  // namespace

Stream* openRecordFile(RecordFile& file, const std::string& path) {
  closeRecordFile(file);
  requirePathFits(path);
  file.storedPath = asciiUpperCased(path);
  StreamHandle stream = openOrCreateShared(file.storedPath, ShareMode::DenyNone);
  if (!stream) fatalError("Unable to open: %s", file.storedPath.c_str());
  file.stream = std::move(stream);
  file.openFlag = true;
  return file.stream.get();
}

void closeRecordFile(RecordFile& file) {
  if (!file.openFlag) return;
  file.stream.reset();
  file.openFlag = false;
}

int32_t recordCount(const RecordFile& file) {
  if (!file.openFlag) return 0;
  return fileLength(file.stream.get()) / file.recordSize();
}

void requireRecords(const RecordFile& file, int32_t minimum) {
  if (file.openFlag && recordCount(file) < minimum)
    fatalError("Possibly Corrupted Data File: %s", file.storedPath.c_str());
}

void requireWholeRecords(const RecordFile& file) {
  if (!file.openFlag) return;
  int32_t length = fileLength(file.stream.get());
  if (length % file.recordSize() != 0)
    fatalError("Possibly Corrupted Data File: %s (%d bytes, not a whole number of %d-byte records; nothing was changed)",
               file.storedPath.c_str(), length, file.recordSize());
}

bool readRecord(RecordFile& file, int32_t k) { return transferWithRetries(file, k, Transfer::Read); }

void writeRecord(RecordFile& file, int32_t k) {
  if (!file.openFlag) return;
  // No record lives before the start of the file; writing one would put the
  // bytes somewhere no reader looks.
  if (k < 1) fatalError("Disk write error: %s", file.storedPath.c_str());
  transferWithRetries(file, k, Transfer::Write);
}

bool restoreCounter(const CounterChange& change) {
  StreamHandle stream = openShared(change.file->storedPath, "r+b", ShareMode::DenyNone);
  if (!stream) return false;
  int64_t at = recordStart(*change.file, change.record) + change.fieldOffset;
  auto width = static_cast<size_t>(change.width);
  if (!lockRegion(stream.get(), at, change.width)) return false;
  uint8_t bytes[4] = {};
  bool restored = stream->seek(at, platform::SeekFrom::Start) && stream->read(bytes, width, 1) == 1;
  if (restored) {
    uint32_t held = 0;
    for (size_t i = 0; i < width; ++i) held |= uint32_t{bytes[i]} << (8 * i);
    uint32_t mask = width == 4 ? 0xFFFFFFFFu : 0xFFFFu;
    if (held == (static_cast<uint32_t>(change.after) & mask)) {
      auto value = static_cast<uint32_t>(change.before);
      for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
      restored = stream->seek(at, platform::SeekFrom::Start) && stream->write(bytes, width, 1) == 1;
    }
  }
  unlockRegion(stream.get(), at, change.width);
  return restored;
}
