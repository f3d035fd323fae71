// One Velmor file of fixed-size records, numbered from 1: record k of size S
// lies at bytes (k - 1) * S to k * S - 1. Each file kind has one handle with
// room for exactly one record; whole records move between that buffer and
// the file, each move one locked transfer.
#pragma once

#include <cstdint>
#include <string>

#include "sharedio/shared_io.h"

class RecordFile {
 public:
  RecordFile(uint8_t* buffer, int32_t recordSize) : buffer_(buffer), recordSize_(recordSize) {}
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool openFlag = false;
  StreamHandle stream;     // empty while closed
  std::string storedPath;  // upper-cased full path, at most maxPathLength characters

  uint8_t* buffer() const { return buffer_; }
  int32_t recordSize() const { return recordSize_; }

 private:
  uint8_t* buffer_;
  int32_t recordSize_;
};

// Keeps the record ahead of the RecordFile base, so the buffer exists before
// the base takes its address.
template <class Record>
struct RecordStorage {
  Record record;
};

template <class Record>
class RecordHandle : public RecordStorage<Record>, public RecordFile {
 public:
  RecordHandle() : RecordFile(this->record.bytes.data(), Record::size) {}
};

// Opens the file for update, creating it empty only when it does not exist
// (an existing file is never opened "w+b", which would empty it). A file
// that can be neither opened nor created ends the run with "Unable to open:
// %s"; a path over maxPathLength characters with "Path too long: %s".
// The stream returned stays the handle's.
Stream* openRecordFile(RecordFile& file, const std::string& path);
void closeRecordFile(RecordFile& file);

// Whole records in the file (a trailing partial record is not counted); 0
// for a closed handle.
int32_t recordCount(const RecordFile& file);
// Ends the run with "Possibly Corrupted Data File: %s" when an open file
// holds fewer records than minimum.
void requireRecords(const RecordFile& file, int32_t minimum);
// Ends the run with "Possibly Corrupted Data File: %s (...)" when an open
// file's length is not a whole number of records: a file cut short by a
// program rewriting it, which must not be counted or written into.
void requireWholeRecords(const RecordFile& file);

// Reads record k into the buffer. False when the handle is closed (buffer
// untouched) or when the record does not lie wholly inside the file: then
// the buffer is all zero, an empty record, and nothing is retried.
bool readRecord(RecordFile& file, int32_t k);
// Writes the buffer as record k; record count + 1 appends.
void writeRecord(RecordFile& file, int32_t k);

// One counter field a posting raised in a record, so that the posting can
// be taken back: the field holds `after` once the record was written.
struct CounterChange {
  const RecordFile* file = nullptr;  // lives for the process; its storedPath names the file
  int32_t record = 0;
  int32_t fieldOffset = 0;
  int32_t width = 4;  // 2 or 4 bytes, little-endian
  int32_t before = 0;
  int32_t after = 0;
};
// Sets the field back to `before` when it still holds `after` (a node that
// has counted since keeps its count, and ours stays). Opens the file afresh
// by its stored path, under one lock of the field's bytes, and never ends
// the run: it serves the undo that runs while the run is ending. False when
// the file could not be reached or the write failed.
bool restoreCounter(const CounterChange& change);

// A failed seek, lock or transfer is retried after reopening the file by its
// stored path, this many times; then the run ends with "Disk read error: %s"
// or "Disk write error: %s".
constexpr int recordReopenRounds = 3;
