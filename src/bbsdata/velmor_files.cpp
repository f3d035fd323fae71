/*
 * Keeps one shared handle per data file, and the functions here work through those handles, so the
 * system record stays in its handle's buffer after the file is closed. startVelmorFiles comes
 * first: it loads that record, takes the two counts and leaves the user files open.
 * closeVelmorFiles goes through all the handles at once.
 */
#include "bbsdata/velmor_files.h"

#include "base/exit_routines.h"

#include "bbsdata/velmor_paths.h"

RecordHandle<SystemRecord> systemFile;
RecordHandle<ConferenceRecord> conferenceFile;
RecordHandle<RawRecord<4096>> fileAreaFile;
RecordHandle<UserRecord> userFile;
RecordHandle<UserConferenceRecord> userConferenceFile;
RecordHandle<RawRecord<1>> userSpfFile;
RecordHandle<UserIndexRecord> userIndexFiles[2];
RecordHandle<MessageHeaderRecord> headerFile;

int16_t conferenceCount = 0;
int16_t fileAreaCount = 0;

Stream* openSystemFile() { return openRecordFile(systemFile, velmorDataPath("SYSDAT1.DAT")); }
Stream* openConferenceFile() { return openRecordFile(conferenceFile, velmorDataPath("MWORK\\MCONF.DAT")); }
Stream* openFileAreaFile() { return openRecordFile(fileAreaFile, velmorDataPath("MWORK\\FAREA.DAT")); }
Stream* openUserFile() { return openRecordFile(userFile, velmorDataPath("MWORK\\USERS.DAT")); }
Stream* openUserConferenceFile() { return openRecordFile(userConferenceFile, velmorDataPath("MWORK\\USERS.SPM")); }
Stream* openUserSpfFile() { return openRecordFile(userSpfFile, velmorDataPath("MWORK\\USERS.SPF")); }

Stream* openUserIndex(int selector) {
  if (selector == userNameIndex) return openRecordFile(userIndexFiles[0], velmorDataPath("MWORK\\USERS.IDX"));
  if (selector == aliasIndex) return openRecordFile(userIndexFiles[1], velmorDataPath("MWORK\\ALIAS.IDX"));
  return nullptr;
}

void readSystemRecord() {
  openSystemFile();
  // Comes before the read, so a file without one whole record ends the run and never leaves part
  // of one in the buffer.
  requireRecords(systemFile, 1);
  readRecord(systemFile, 1);
  closeRecordFile(systemFile);
}

void writeSystemRecord() {
  openSystemFile();
  // Changes the buffer itself: flag bits 19 to 79 (from bit 3 of byte 1463 through byte 1470) and
  // everything from byte 1471 are zero in memory afterwards too.
  systemFile.record.prepareForWrite();
  writeRecord(systemFile, 1);
  closeRecordFile(systemFile);
}

void startVelmorFiles() {
  detectFileSharing();
  readSystemRecord();

  openConferenceFile();
  // A cut MCONF.DAT would count fewer conferences and have reset.exe drop
  // the pointers of the rest.
  requireWholeRecords(conferenceFile);
  conferenceCount = static_cast<int16_t>(recordCount(conferenceFile));
  closeRecordFile(conferenceFile);

  openFileAreaFile();
  fileAreaCount = static_cast<int16_t>(recordCount(fileAreaFile));
  closeRecordFile(fileAreaFile);

  // No close follows these five opens, unlike the files above, which are needed only for their
  // counts.
  openUserFile();
  openUserConferenceFile();
  openUserSpfFile();
  openUserIndex(userNameIndex);
  openUserIndex(aliasIndex);

  atProcessExit(ExitStage::CloseFiles, closeAllFiles);
}

void closeVelmorFiles() {
  // The handles differ in record type but share the base RecordFile, so one loop can close them. A
  // handle added to this file must be listed here as well.
  RecordFile* handles[] = {&systemFile, &conferenceFile, &fileAreaFile, &userFile, &userConferenceFile,
                           &userSpfFile, &userIndexFiles[0], &userIndexFiles[1], &headerFile};
  for (RecordFile* handle : handles) closeRecordFile(*handle);
}
