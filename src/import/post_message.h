// Posting one part into the message base of a conference: the text is
// appended, the conference's next message number taken, the high pointer
// set to it, the header record appended, and the user and system counters
// raised.
#pragma once

#include <cstdint>

#include "base/run_progress.h"
#include "sharedio/shared_io.h"

// What the import pass holds open for the postings of one conference.
struct ImportPosting {
  int16_t conference = 0;
  Stream* textFile = nullptr;
  RunProgress* progress = nullptr;
  ConferenceCounts* counts = nullptr;  // parts counts every message posted
};

// Posts the header record in headerFile.record with the text in bodyBuffer.
void postImportedMessage(ImportPosting& posting);
