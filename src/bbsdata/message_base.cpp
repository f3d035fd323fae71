#include "bbsdata/message_base.h"

#include <algorithm>

#include "base/fatal_error.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_paths.h"

Stream* openHeaderFile(int conference) { return openRecordFile(headerFile, velmorDataPath(headerFileName(conference))); }

void closeHeaderFile() { closeRecordFile(headerFile); }

int32_t headerCount() { return recordCount(headerFile); }

int16_t usableHeaderCount() {
  int32_t count = headerCount();
  if (count > maxHeaderRecords) fatalError("Message header file too large: %s", headerFile.storedPath.c_str());
  return static_cast<int16_t>(count);
}

bool headerFileWhole() {
  return !headerFile.openFlag || fileLength(headerFile.stream.get()) % MessageHeaderRecord::size == 0;
}

void requireHeaderRoom() {
  if (!headerFile.openFlag) return;
  int32_t length = fileLength(headerFile.stream.get());
  if (length % MessageHeaderRecord::size != 0)
    fatalError("Message header file not a whole number of records (%d bytes): %s", length,
               headerFile.storedPath.c_str());
  // The next record number would not fit the 16-bit count and would come out
  // negative.
  if (length / MessageHeaderRecord::size >= maxHeaderRecords)
    fatalError("Message header file full: %s", headerFile.storedPath.c_str());
}

void readHeader(int32_t k) { readRecord(headerFile, k); }

void writeHeader(int32_t k) {
  headerFile.record.prepareForWrite();
  writeRecord(headerFile, k);
}

void clearHeader() { headerFile.record.clear(); }

int16_t findFirstHeaderFrom(int32_t number) {
  int16_t count = usableHeaderCount();
  if (count == 0) return -1;
  // The binary search lands on or next to the first header of at least the
  // number; the forward scan settles which.
  int32_t low = 1, high = count, middle = 1;
  do {
    middle = low + (high - low) / 2;
    readHeader(middle);
    int32_t found = headerFile.record.msgNumber();
    if (found > number)
      high = middle - 1;
    else
      low = middle + 1;
    if (found == number) break;
  } while (high >= low);
  for (int32_t k = middle; k <= count; ++k) {
    readHeader(k);
    if (headerFile.record.msgNumber() >= number) return static_cast<int16_t>(k);
  }
  return -1;
}

StreamHandle openMessageTextFile(int conference) {
  std::string path = velmorDataPath(messageTextFileName(conference));
  StreamHandle stream = openOrCreateShared(path, ShareMode::DenyNone);
  // Named as joined, not upper-cased: this file is no record file.
  if (!stream) fatalError("Unable to open: %s", path.c_str());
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
  textFile->seek(0, platform::SeekFrom::End);
  placement.textOffset = static_cast<int32_t>(textFile->tell());
  placement.textLength = static_cast<int32_t>(length + 1);
  placement.written = lockedWrite(text, length + 1, 1, textFile) == 1;
  return placement;
}
