// The Velmor files every conference shares, held by one VelmorBase the run
// makes at start-up and hands down: one handle per file kind, the counts
// taken at start-up, and the main directory every path is built from.
#pragma once

#include <cstdint>
#include <string>

#include "bbsdata/record_file.h"
#include "bbsdata/velmor_records.h"

constexpr int userNameIndex = 0;
constexpr int aliasIndex = 1;

class VelmorBase {
 public:
  // Opens nothing: start() does, as the run's start-up.
  explicit VelmorBase(std::string mainDirectory) : mainDirectory_(std::move(mainDirectory)) {}
  ~VelmorBase() { close(); }
  VelmorBase(const VelmorBase&) = delete;
  VelmorBase& operator=(const VelmorBase&) = delete;

  const std::string& mainDirectory() const { return mainDirectory_; }
  // The main directory joined to a relative name such as "MWORK\MCONF.DAT"
  // (velmor_paths.h; a path too long ends the run).
  std::string dataPath(const std::string& relativeName) const;

  Stream* openSystemFile();
  Stream* openConferenceFile();
  Stream* openFileAreaFile();
  Stream* openUserFile();
  Stream* openUserConferenceFile();
  Stream* openUserSpfFile();
  // 0 opens MWORK\USERS.IDX, 1 MWORK\ALIAS.IDX; any other selector opens
  // nothing and gives nullptr.
  Stream* openUserIndex(int selector);

  // Detects file sharing, reads the system record (which must be there),
  // counts the conferences and file areas, opens the five user files for the
  // rest of the run and has closeAllFiles run when the process ends.
  void start();

  // SYSDAT1.DAT is opened and closed around every use; its record stays in
  // systemFile.record (the export takes the sysop name from there).
  // readSystemRecord ends the run with "Possibly Corrupted Data File: %s"
  // when the file holds less than one whole record.
  void readSystemRecord();
  void writeSystemRecord();

  // MWORK\MCONF.DAT record n is conference n, read into and written from
  // conferenceFile.record (open it with openConferenceFile).
  void readConferenceRecord(int16_t conference);
  // Zeroes what no program may keep (confFlags bits 8 to 79 and the reserved
  // tail) and writes the record back.
  void writeConferenceRecord(int16_t conference);

  // Closes every handle (also done when the base goes out of scope).
  void close();

  RecordHandle<SystemRecord> systemFile;                 // SYSDAT1.DAT
  RecordHandle<ConferenceRecord> conferenceFile;         // MWORK\MCONF.DAT
  RecordHandle<RawRecord<4096>> fileAreaFile;            // MWORK\FAREA.DAT
  RecordHandle<UserRecord> userFile;                     // MWORK\USERS.DAT
  RecordHandle<UserConferenceRecord> userConferenceFile; // MWORK\USERS.SPM
  RecordHandle<RawRecord<1>> userSpfFile;                // MWORK\USERS.SPF
  RecordHandle<UserIndexRecord> userIndexFiles[2];       // MWORK\USERS.IDX, MWORK\ALIAS.IDX

  // Record counts taken at start-up, kept as Velmor keeps them: 16 bits.
  int16_t conferenceCount = 0;
  int16_t fileAreaCount = 0;

 private:
  std::string mainDirectory_;
};
