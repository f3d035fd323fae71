#include "bbsdata/velmor_files.h"

#include "base/exit_routines.h"

#include "bbsdata/velmor_paths.h"

std::string VelmorBase::dataPath(const std::string& relativeName) const {
  return velmorDataPath(mainDirectory_, relativeName);
}

Stream* VelmorBase::openSystemFile() { return openRecordFile(systemFile, dataPath("SYSDAT1.DAT")); }
Stream* VelmorBase::openConferenceFile() { return openRecordFile(conferenceFile, dataPath("MWORK\\MCONF.DAT")); }
Stream* VelmorBase::openFileAreaFile() { return openRecordFile(fileAreaFile, dataPath("MWORK\\FAREA.DAT")); }
Stream* VelmorBase::openUserFile() { return openRecordFile(userFile, dataPath("MWORK\\USERS.DAT")); }
Stream* VelmorBase::openUserConferenceFile() {
  return openRecordFile(userConferenceFile, dataPath("MWORK\\USERS.SPM"));
}
Stream* VelmorBase::openUserSpfFile() { return openRecordFile(userSpfFile, dataPath("MWORK\\USERS.SPF")); }

Stream* VelmorBase::openUserIndex(int selector) {
  if (selector == userNameIndex) return openRecordFile(userIndexFiles[0], dataPath("MWORK\\USERS.IDX"));
  if (selector == aliasIndex) return openRecordFile(userIndexFiles[1], dataPath("MWORK\\ALIAS.IDX"));
  return nullptr;
}

void VelmorBase::readSystemRecord() {
  openSystemFile();
  requireRecords(systemFile, 1);
  readRecord(systemFile, 1);
  closeRecordFile(systemFile);
}

void VelmorBase::writeSystemRecord() {
  openSystemFile();
  systemFile.record.prepareForWrite();
  writeRecord(systemFile, 1);
  closeRecordFile(systemFile);
}

void VelmorBase::readConferenceRecord(int16_t conference) { readRecord(conferenceFile, conference); }

void VelmorBase::writeConferenceRecord(int16_t conference) {
  conferenceFile.record.prepareForWrite();
  writeRecord(conferenceFile, conference);
}

void VelmorBase::start() {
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

  openUserFile();
  openUserConferenceFile();
  openUserSpfFile();
  openUserIndex(userNameIndex);
  openUserIndex(aliasIndex);

  atProcessExit(ExitStage::CloseFiles, closeAllFiles);
}

void VelmorBase::close() {
  RecordFile* handles[] = {&systemFile,  &conferenceFile,     &fileAreaFile,       &userFile,
                           &userConferenceFile, &userSpfFile, &userIndexFiles[0], &userIndexFiles[1]};
  for (RecordFile* handle : handles) closeRecordFile(*handle);
}
