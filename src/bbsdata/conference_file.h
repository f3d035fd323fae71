// MWORK\MCONF.DAT: the conference definitions, record n for conference n,
// read into and written from conferenceFile.record. Open and close with
// openConferenceFile and closeRecordFile (velmor_files.h).
#pragma once

#include <cstdint>

void readConferenceRecord(int16_t conference);
// Zeroes what no program may keep (confFlags bits 8 to 79 and the reserved
// tail) and writes the record back.
void writeConferenceRecord(int16_t conference);
