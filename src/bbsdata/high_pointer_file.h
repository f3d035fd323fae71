// HARLOW.HGH: one signed 32-bit high message pointer per Velmor conference,
// record k - 1 for conference k, little-endian, no header. The run reads and
// writes the pointers of the conference it works on; reset.exe brings the
// file into line with the conference setup. Every caller of the run passes
// an empty directory, which names the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "bbsdata/velmor_files.h"
#include "sharedio/shared_io.h"

// One open HARLOW.HGH; it closes when the object goes out of scope.
class HighPointerFile {
 public:
  HighPointerFile() = default;
  HighPointerFile(const HighPointerFile&) = delete;
  HighPointerFile& operator=(const HighPointerFile&) = delete;

  // Opens the existing file, or creates it empty when it is missing; ends
  // the run with "Unable to open: HARLOW.HGH" otherwise.
  void open(const std::string& directory);
  // The conference's pointer. A record that is not there (short file) ends
  // the run with the read error.
  int32_t read(int16_t conference);
  // Items written by the locked write (1, or 0 when the lock stayed taken).
  [[nodiscard]] size_t write(int16_t conference, int32_t pointer);
  // Ends the run for a failed transfer of HARLOW.HGH with the message and
  // the reason of its last failed call.
  [[noreturn]] void fault(const char* message);
  // The undo of a posting: sets the pointer back to `before` when it still
  // holds `expected`. Ends nothing; false when the file could not be
  // reached.
  bool restore(int16_t conference, int32_t expected, int32_t before);
  void flush();
  // fdatasync: the pointers written are on the disk; a failure ends the run.
  void sync();
  // Whole records in the file; a partial last record is not counted.
  int32_t count();
  void close();  // harmless when nothing is open

  // For the reset's shortening.
  Stream* stream() { return pointerFile.get(); }
  // At the file's position, in one locked write; the items written.
  size_t writeValue(int32_t pointer);

 private:
  bool seekToRecord(int16_t conference);
  std::optional<int32_t> readValue(int16_t conference);

  StreamHandle pointerFile;
  std::string pointerPath = "HARLOW.HGH";
};

// The work of reset.exe on HARLOW.HGH (current directory): one entry per
// record of MWORK\MCONF.DAT. Entries already there are kept; a new entry
// starts at its conference's highestMsgNumber, so that linking a conference
// does not send its whole history out; entries beyond the last conference
// are dropped. The conference file is the base's.
struct HighPointerReset {
  int32_t entriesBefore = 0;  // whole entries in the file as found
  int32_t entriesAfter = 0;   // the conference count
  bool changed = false;       // the file's length changed
};

// Faults end the run through FatalErrorHook: "Unable to open: HARLOW.HGH",
// "Disk write error: HARLOW.HGH", "Unable to shorten HARLOW.HGH", and the
// Velmor file messages for MWORK\MCONF.DAT.
HighPointerReset bringHighPointersInLine(VelmorBase& base);
