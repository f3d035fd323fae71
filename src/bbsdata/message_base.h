// The messages of one conference: the header file MWORK\M%04d.HDR, reached
// through a HeaderFile (its record is the header being read or built), and
// the text file MWORK\M%04d.TXT, a plain shared stream owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bbsdata/record_file.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_records.h"
#include "sharedio/shared_io.h"

constexpr int32_t maxHeaderRecords = 32767;  // Velmor counts header records in 16 signed bits

// MWORK\M%04d.HDR of the conference in hand; its record is the header being
// read or built. It closes when it goes out of scope.
class HeaderFile : public RecordHandle<MessageHeaderRecord> {
 public:
  HeaderFile() = default;
  HeaderFile(const HeaderFile&) = delete;
  HeaderFile& operator=(const HeaderFile&) = delete;

  // Opens the header file of the conference (closing whichever was open);
  // a missing file is created empty.
  Stream* open(const VelmorBase& base, int conference);
  Stream* open(const std::string& path);  // the path built already
  void close();
  int32_t count() const;
  // count() as the 16-bit count the passes work with. A file of more
  // records than that can hold ends the run with "Message header file too
  // large: %s" rather than letting the count turn negative.
  int16_t usableCount() const;
  // Whether the header file is a whole number of records. One that is not
  // (a program stopped in the middle of a record, a file cut short) is
  // never written into: a record appended after the whole ones would cover
  // the partial one, and a record appended after the partial one would lie
  // where no reader looks for it.
  bool whole() const;
  // The posting calls this before it appends anything: a file that is not
  // whole ends the run with "Message header file not a whole number of
  // records (%d bytes): %s", one that already holds maxHeaderRecords with
  // "Message header file full: %s".
  void requireRoom() const;

  void read(int32_t k);
  // Clears statusBits 8 to 79 and the reserved tail, then writes record k;
  // count() + 1 appends.
  void write(int32_t k);
  void clearRecord() { record.clear(); }

  // The record number of the first header whose msgNumber is at least
  // number, or -1 when there is none or the file is empty. Relies on the
  // numbers rising with the record number; record holds the last record
  // read.
  int16_t findFirstFrom(int32_t number);
};

// Opens the text file of the conference for update, creating it when it is
// missing; "Unable to open: %s" with the joined path when neither works.
StreamHandle openMessageTextFile(const VelmorBase& base, int conference);
StreamHandle openMessageTextFile(const std::string& path);  // the path built already

// Reads the text of the header into buffer with one locked read. Takes the
// low 16 bits of textLength as Velmor does, but never more than capacity
// bytes, and always leaves a NUL within what it delivered (the last byte of
// a full buffer, the byte after a short read). Returns the bytes delivered.
size_t readMessageText(Stream* textFile, const MessageHeaderRecord& header, char* buffer, size_t capacity);

struct TextPlacement {
  int32_t textOffset = 0;  // where the text starts: the file's end before the write
  int32_t textLength = 0;  // length + 1, the NUL counted
  bool written = false;    // the one locked write went through
};
// Appends the text and its NUL (length + 1 bytes) at the end of the file in
// one locked write.
TextPlacement appendMessageText(Stream* textFile, const char* text, size_t length);
