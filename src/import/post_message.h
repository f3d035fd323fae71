// Posting one part into the message base of a conference: the text is
// appended, the conference's next message number taken, the high pointer
// set to it, the header record appended, and the user and system counters
// raised.
#pragma once

#include <cstdint>

#include "sharedio/shared_io.h"

// What the import pass holds open for the postings of one conference.
struct ImportPosting {
  int16_t linkIndex = 0;
  Stream* textFile = nullptr;
  int16_t imported = 0;  // parts posted in this pass, shown in the list window
  int32_t strayNames = 0;  // found names that are not a number and .MSG
};

// Posts the header record in headerFile.record with the text in bodyBuffer.
void postImportedMessage(ImportPosting& posting);
