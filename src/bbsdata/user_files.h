// The user name indexes and the counters Harlow keeps for the BBS's users.
// The index and user files are open from start-up (startVelmorFiles).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/record_file.h"

// The hash of a name, letter case ignored: 0 to 65,520 for every text
// without the byte 0xFF (which counts as -1 and can make it negative). Used
// for the index home slots (hash + 1) and for fromHash and toHash.
int32_t nameHash(const std::string& text);

// The slot (1 to 65,521) of the index (userNameIndex or aliasIndex) that
// holds the name, its record left in the index buffer; 0 when a free slot is
// met first. Also 0 when the home slot names no record (a hash below 0),
// when the probe runs past the end of a short index file (the record read
// answers an empty slot), and when the probe has gone once round every slot.
int32_t findInUserIndex(int index, const std::string& name);

// The user number of the name from the user name index, else from the
// alias index; -1 when neither holds it. An entry with user number 0 names
// no user and counts as not found.
int32_t lookupUser(const std::string& name);

// Counts one message posted in the conference: messagesPosted of the
// author, waitingCount of the addressee in the conference. Names of no user,
// and records beyond the end of their file, change nothing.
// Each counter raised is added to *changes (when given), for the undo.
void recordPostedMessage(const std::string& fromName, const std::string& toName, int16_t conference,
                         std::vector<CounterChange>* changes = nullptr);
