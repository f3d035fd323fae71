// HARLOW.HGH: one signed 32-bit high message pointer per Velmor conference,
// record k - 1 for conference k, little-endian, no header. Every caller
// passes an empty directory, which names the current directory.
#pragma once

#include <cstdint>
#include <string>

#include "sharedio/shared_io.h"

// The pointer of the conference being worked on: readHighPointer loads it,
// writeHighPointer stores it.
extern int32_t highPointer;

// Opens the existing file, or creates it empty when it is missing; ends the
// run with "Unable to open: HARLOW.HGH" otherwise.
void openHighPointerFile(const std::string& directory);
// A record that is not there (short file) ends the run with the read error.
void readHighPointer(int16_t conference);
// Items written by the locked write (1, or 0 when the lock stayed taken).
size_t writeHighPointer(int16_t conference);
void flushHighPointerFile();
// fdatasync: the pointers written are on the disk; a failure ends the run.
void syncHighPointerFile();
// Whole records in the file; a partial last record is not counted.
int32_t countHighPointers();
void closeHighPointerFile();  // harmless when nothing is open
