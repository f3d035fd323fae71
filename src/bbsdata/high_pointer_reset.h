// The work of the companion program reset.exe: bring HARLOW.HGH (current
// directory) into line with the Velmor conference setup, one 4-byte entry
// per record of MWORK\MCONF.DAT. Entries already there are kept; a new
// entry starts at its conference's highestMsgNumber, so that linking a
// conference does not send its whole history out; entries beyond the last
// conference are dropped. Needs runConfig loaded.
#pragma once

#include <cstdint>

struct HighPointerReset {
  int32_t entriesBefore = 0;  // whole entries in the file as found
  int32_t entriesAfter = 0;   // the conference count
  bool changed = false;       // the file's length changed
};

// Faults end the run through FatalErrorHook: "Unable to open: HARLOW.HGH",
// "Disk write error: HARLOW.HGH", "Unable to shorten HARLOW.HGH", and the
// Velmor file messages for MWORK\MCONF.DAT.
HighPointerReset bringHighPointersInLine();
