/*
 * Moves single conference records through one shared record buffer, preparing its contents before
 * each write.
 */
#include "bbsdata/conference_file.h"

#include "bbsdata/velmor_files.h"

void readConferenceRecord(int16_t conference) { readRecord(conferenceFile, conference); }

void writeConferenceRecord(int16_t conference) {
  conferenceFile.record.prepareForWrite();
  writeRecord(conferenceFile, conference);
}
