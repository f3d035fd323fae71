#include "bbsdata/message_base.h"

#include <algorithm>

#include "base/fatal_error.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_paths.h"
#include "sharedio/system_fault.h"

Stream* HeaderFile::open(const VelmorBase& base, int conference) {
  return open(base.dataPath(headerFileName(conference)));
}

Stream* HeaderFile::open(const std::string& path) { return openRecordFile(*this, path); }

void HeaderFile::close() { closeRecordFile(*this); }

int32_t HeaderFile::count() const { return recordCount(*this); }

int16_t HeaderFile::usableCount() const {
  int32_t records = count();
  if (records > maxHeaderRecords) fatalError("Message header file too large: %s", storedPath.c_str());
  return static_cast<int16_t>(records);
}

bool HeaderFile::whole() const {
  return !openFlag || fileLength(stream.get()) % MessageHeaderRecord::size == 0;
}

void HeaderFile::requireRoom() const {
  if (!openFlag) return;
  int32_t length = fileLength(stream.get());
  if (length % MessageHeaderRecord::size != 0)
    fatalError("Message header file not a whole number of records (%d bytes): %s", length,
               storedPath.c_str());
  // The next record number would not fit the 16-bit count and would come out
  // negative.
  if (length / MessageHeaderRecord::size >= maxHeaderRecords)
    fatalError("Message header file full: %s", storedPath.c_str());
}

void HeaderFile::read(int32_t k) { readRecord(*this, k); }

void HeaderFile::write(int32_t k) {
  record.prepareForWrite();
  writeRecord(*this, k);
}

int16_t HeaderFile::findFirstFrom(int32_t number) {
  int16_t count = usableCount();
  if (count == 0) return -1;
  // The binary search lands on or next to the first header of at least the
  // number; the forward scan settles which.
  int32_t low = 1, high = count, middle = 1;
  do {
    middle = low + (high - low) / 2;
    read(middle);
    int32_t found = record.msgNumber();
    if (found > number)
      high = middle - 1;
    else
      low = middle + 1;
    if (found == number) break;
  } while (high >= low);
  for (int32_t k = middle; k <= count; ++k) {
    read(k);
    if (record.msgNumber() >= number) return static_cast<int16_t>(k);
  }
  return -1;
}

StreamHandle openMessageTextFile(const VelmorBase& base, int conference) {
  return openMessageTextFile(base.dataPath(messageTextFileName(conference)));
}

StreamHandle openMessageTextFile(const std::string& path) {
  OpenFailure failure;
  StreamHandle stream = openOrCreateShared(path, ShareMode::DenyNone, &failure);
  // Named as joined, not upper-cased: this file is no record file.
  if (!stream) fatalSystemError(failure.error, path, "Unable to open: %s", path.c_str());
  return stream;
}

size_t readMessageText(Stream* textFile, const MessageHeaderRecord& header, char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  size_t wanted = std::min<size_t>(static_cast<uint16_t>(header.textLength()), capacity);
  size_t delivered = 0;
  // Read as single bytes so that a short read still says how much arrived;
  // the lock covers the same bytes as one item of the whole length would.
  if (textFile->seek(header.textOffset(), platform::SeekFrom::Start))
    delivered = lockedRead(buffer, 1, wanted, textFile);
  buffer[delivered == capacity ? capacity - 1 : delivered] = '\0';
  return delivered;
}

TextPlacement appendMessageText(Stream* textFile, const char* text, size_t length) {
  TextPlacement placement;
  // A failed seek leaves tell() at -1 or short of the end; the write below
  // then fails or the posting's checks refuse the placement.
  placement.written = textFile->seek(0, platform::SeekFrom::End);
  placement.textOffset = static_cast<int32_t>(textFile->tell());
  placement.textLength = static_cast<int32_t>(length + 1);
  placement.written = placement.written && lockedWrite(text, length + 1, 1, textFile) == 1;
  return placement;
}
