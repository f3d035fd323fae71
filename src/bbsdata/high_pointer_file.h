// HARLOW.HGH: one signed 32-bit high message pointer per Velmor conference,
// record k - 1 for conference k, little-endian, no header. The run reads and
// writes the pointers of the conference it works on; reset.exe brings the
// file into line with the conference setup. Every caller of the run passes
// an empty directory, which names the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sharedio/shared_io.h"

// Opens the existing file, or creates it empty when it is missing; ends the
// run with "Unable to open: HARLOW.HGH" otherwise.
void openHighPointerFile(const std::string& directory);
// The conference's pointer. A record that is not there (short file) ends the
// run with the read error.
int32_t readHighPointer(int16_t conference);
// Items written by the locked write (1, or 0 when the lock stayed taken).
size_t writeHighPointer(int16_t conference, int32_t pointer);
// The undo of a posting: sets the pointer back to `before` when it still
// holds `expected`. Ends nothing; false when the file could not be reached.
bool restoreHighPointer(int16_t conference, int32_t expected, int32_t before);
void flushHighPointerFile();
// fdatasync: the pointers written are on the disk; a failure ends the run.
void syncHighPointerFile();
// Whole records in the file; a partial last record is not counted.
int32_t countHighPointers();
void closeHighPointerFile();  // harmless when nothing is open

// The work of reset.exe on HARLOW.HGH (current directory): one entry per
// record of MWORK\MCONF.DAT. Entries already there are kept; a new entry
// starts at its conference's highestMsgNumber, so that linking a conference
// does not send its whole history out; entries beyond the last conference
// are dropped. Needs runConfig loaded.
struct HighPointerReset {
  int32_t entriesBefore = 0;  // whole entries in the file as found
  int32_t entriesAfter = 0;   // the conference count
  bool changed = false;       // the file's length changed
};

// Faults end the run through FatalErrorHook: "Unable to open: HARLOW.HGH",
// "Disk write error: HARLOW.HGH", "Unable to shorten HARLOW.HGH", and the
// Velmor file messages for MWORK\MCONF.DAT.
HighPointerReset bringHighPointersInLine();
