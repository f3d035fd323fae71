// The process-wide handles of the Velmor files, one per file kind, and the
// start-up that opens those which stay open for the whole run.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"
#include "bbsdata/velmor_records.h"

extern RecordHandle<SystemRecord> systemFile;                 // SYSDAT1.DAT
extern RecordHandle<ConferenceRecord> conferenceFile;         // MWORK\MCONF.DAT
extern RecordHandle<RawRecord<4096>> fileAreaFile;            // MWORK\FAREA.DAT
extern RecordHandle<UserRecord> userFile;                     // MWORK\USERS.DAT
extern RecordHandle<UserConferenceRecord> userConferenceFile; // MWORK\USERS.SPM
extern RecordHandle<RawRecord<1>> userSpfFile;                // MWORK\USERS.SPF
extern RecordHandle<UserIndexRecord> userIndexFiles[2];       // MWORK\USERS.IDX, MWORK\ALIAS.IDX
extern RecordHandle<MessageHeaderRecord> headerFile;          // MWORK\M%04d.HDR of one conference

constexpr int userNameIndex = 0;
constexpr int aliasIndex = 1;

// Record counts taken at start-up, kept as Velmor keeps them: 16 bits.
extern int16_t conferenceCount;
extern int16_t fileAreaCount;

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
void startVelmorFiles();

// SYSDAT1.DAT is opened and closed around every use; its record stays in
// systemFile.record (the export takes the sysop name from there).
// readSystemRecord ends the run with "Possibly Corrupted Data File: %s" when
// the file holds less than one whole record.
void readSystemRecord();
void writeSystemRecord();

// Closes every handle above (tests start each case from closed handles).
void closeVelmorFiles();
