/*
 * Both functions move record 1 through systemFile.record; writing stores what that buffer holds,
 * so read first.
 */
#include "bbsdata/system_file.h"

#include "bbsdata/velmor_files.h"

void readSystemRecord() {
  openSystemFile();
  requireRecords(systemFile, 1);
  readRecord(systemFile, 1);
  closeRecordFile(systemFile);
}

void writeSystemRecord() {
  openSystemFile();
  systemFile.record.prepareForWrite();
  writeRecord(systemFile, 1);
  closeRecordFile(systemFile);
}
