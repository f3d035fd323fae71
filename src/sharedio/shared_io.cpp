/*
 * Opens files and moves bytes under region locks, waiting out conflicts by the retry policy of the
 * system in force. The shorter openShared forms and openOrCreateShared all end in the overload
 * that fills an OpenFailure, which holds the only open loop. The locked transfers share one
 * pattern: work out the range, take it with lockRegion, transfer, then release the same range.
 * Whether locks are taken at all hangs on the sharingActive flag, so detectFileSharing has to run
 * before the first transfer that needs one.
 */
#include "sharedio/shared_io.h"

#include <algorithm>
#include <cstdint>
#include <utility>

void detectFileSharing() { sharingActive() = platform::os().sharingAvailable(); }

std::string buildDataPath(const std::string& directory, const std::string& name) {
  std::string path = directory;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + name;
}

// With no attempts allowed the loop is skipped and the failure keeps its defaults, status Failed
// and error 0.
StreamHandle openShared(const std::string& path, const char* mode, ShareMode share, OpenFailure* failure) {
  platform::System& system = platform::os();
  OpenFailure last;
  for (int attempt = 0; attempt < system.retryPolicy.attempts; ++attempt) {
    platform::OpenResult result = system.open(path, mode, share);
    last = {result.status, result.error, result.kind};
    if (result.status == platform::OpenStatus::Opened) {
      if (failure) *failure = last;
      return std::move(result.file);
    }
    // Only a sharing conflict ends when the other program lets go; a missing
    // file, a permission error or a read-only file system stays as it is.
    if (result.status != platform::OpenStatus::Busy) break;
    // The pause also follows the last attempt: three busy attempts cost three pauses before the
    // empty handle is returned.
    system.pause(system.retryPolicy.pauseMilliseconds);
  }
  if (failure) *failure = last;
  return nullptr;
}

StreamHandle openShared(const std::string& path, const char* mode, ShareMode share, platform::OpenStatus* status) {
  OpenFailure failure;
  StreamHandle stream = openShared(path, mode, share, &failure);
  if (status) *status = failure.status;
  return stream;
}

// A call with three arguments lands here, since only this overload has a default for its last
// parameter.
StreamHandle openShared(const std::string& path, const char* mode, ShareMode share, bool* missing) {
  platform::OpenStatus status;
  StreamHandle stream = openShared(path, mode, share, &status);
  if (missing) *missing = !stream && status == platform::OpenStatus::Missing;
  return stream;
}

StreamHandle openOrCreateShared(const std::string& path, ShareMode share, OpenFailure* failure) {
  OpenFailure opened;
  StreamHandle stream = openShared(path, "r+b", share, &opened);
  // Only Missing leads to the emptying mode; after Busy or Denied the file may hold data. The
  // second open overwrites opened, so the caller learns of the attempt that counted last.
  if (!stream && opened.status == platform::OpenStatus::Missing) stream = openShared(path, "w+b", share, &opened);
  if (failure) *failure = opened;
  return stream;
}

bool lockRegion(Stream* stream, int64_t offset, int64_t length) {
  platform::System& system = platform::os();
  if (!system.sharingActive || length == 0) return true;
  for (int attempt = 0; attempt < system.retryPolicy.attempts; ++attempt) {
    if (stream->tryLock(offset, length)) return true;
    system.pause(system.retryPolicy.pauseMilliseconds);
  }
  return false;
}

void unlockRegion(Stream* stream, int64_t offset, int64_t length) {
  // Tests the same two conditions as lockRegion, so a range that was never locked is not unlocked
  // either.
  if (sharingActive() && length != 0) stream->unlock(offset, length);
}

namespace {

// The lock length is the unsigned 32-bit product, as the transfer sizes are.
int64_t regionLength(size_t itemSize, size_t itemCount) {
  // Unsigned arithmetic keeps large products positive: 3 items of 1,000,000,000 bytes give
  // 3,000,000,000, which a signed 32-bit value could not hold.
  return static_cast<uint32_t>(static_cast<uint32_t>(itemSize) * static_cast<uint32_t>(itemCount));
}

}  // namespace

size_t lockedRead(void* buffer, size_t itemSize, size_t itemCount, Stream* stream) {
  // Taken before the transfer moves the position, because the unlock must name the same start as
  // the lock.
  int64_t position = stream->tell();
  int64_t length = regionLength(itemSize, itemCount);
  if (!lockRegion(stream, position, length)) return 0;
  size_t items = stream->read(buffer, itemSize, itemCount);
  unlockRegion(stream, position, length);
  return items;
}

size_t lockedWrite(const void* buffer, size_t itemSize, size_t itemCount, Stream* stream) {
  int64_t position = stream->tell();
  int64_t length = regionLength(itemSize, itemCount);
  if (!lockRegion(stream, position, length)) return 0;
  size_t items = stream->write(buffer, itemSize, itemCount);
  unlockRegion(stream, position, length);
  return items;
}

bool lockedTruncate(Stream* stream, int64_t length) {
  int64_t oldLength = fileLength(stream);
  if (oldLength <= length) return true;
  // The lock covers just the tail: cutting 100 bytes to 60 locks 40 bytes from offset 60.
  if (!lockRegion(stream, length, oldLength - length)) return false;
  bool cut = stream->truncate(length);
  unlockRegion(stream, length, oldLength - length);
  return cut;
}

bool lockedWritePieces(const WritePiece* pieces, size_t count, Stream* stream) {
  if (count == 0) return true;
  // The range grows to span all pieces: 4 bytes at 10 and 2 bytes at 100 lock 92 bytes from offset
  // 10, the gap included.
  int64_t first = pieces[0].offset, end = pieces[0].offset + static_cast<int64_t>(pieces[0].length);
  for (size_t i = 1; i < count; ++i) {
    first = std::min(first, pieces[i].offset);
    end = std::max(end, pieces[i].offset + static_cast<int64_t>(pieces[i].length));
  }
  if (!lockRegion(stream, first, end - first)) return false;
  bool written = true;
  // The first failed piece ends the loop. Pieces before it stay written, and the lock is still
  // released below.
  for (size_t i = 0; i < count && written; ++i)
    written = stream->seek(pieces[i].offset, platform::SeekFrom::Start) &&
              stream->write(pieces[i].bytes, pieces[i].length, 1) == 1;
  unlockRegion(stream, first, end - first);
  return written;
}

char* lockedReadLine(char* buffer, int capacity, Stream* stream) {
  int64_t length = fileLength(stream);
  // Where the line ends is unknown until it is read, so the whole file is locked.
  if (!lockRegion(stream, 0, length)) return nullptr;
  char* line = stream->readLine(buffer, capacity);
  unlockRegion(stream, 0, length);
  return line;
}

int32_t fileLength(Stream* stream) {
  int64_t position = stream->tell();
  // A stream that cannot seek to its end is closed or cannot be asked its
  // size: 0, and the transfer that follows fails with the reason.
  if (!stream->seek(0, platform::SeekFrom::End)) return 0;
  int64_t length = stream->tell();
  // Back to a position the stream already had: it fails only as the seek
  // above would have, and the next transfer reports that.
  (void)stream->seek(position, platform::SeekFrom::Start);
  return static_cast<int32_t>(length);
}

void closeAllFiles() { platform::os().closeEveryFile(); }
