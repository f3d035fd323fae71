// Posting one part into the message base of a conference: the text is
// appended, the conference's next message number taken, the high pointer
// moved to it (or the number entered among the conference's own postings),
// the header record appended, and the user and system counters raised.
//
// A stored message is posted all or nothing. Every step of its parts is
// entered in an undo record before it is made, and a fault that ends the
// run in the middle (a full disk, an I/O error, a lock that never comes)
// first takes back what the parts changed: the header records cut off, the
// counters set back where they still hold our values, the text file cut
// back to its length before. A part that can no longer be taken back
// cleanly, because another program has appended after it, stays posted with
// the parts before it; the message's ring entry is then stored, so that the
// next run does not post it a second time, and the log says so.
#pragma once

#include <cstdint>
#include <vector>

#include "base/run_progress.h"
#include "bbsdata/record_file.h"
#include "bbsdata/velmor_files.h"
#include "conference/conference_work.h"
#include "sharedio/shared_io.h"

// What one part changed, as far as it got.
struct PartUndo {
  int64_t textStart = -1;  // the text file's length before the text (-1: no text written)
  int64_t textEnd = -1;
  int32_t number = 0;  // the conference counter raised to this (0: not raised)
  bool pointerMoved = false;
  int32_t pointerBefore = 0;
  int64_t ownEntryAt = -1;   // where its entry in the own postings begins (-1: none)
  int64_t headerStart = -1;  // where its header record was appended (-1: not begun)
  std::vector<CounterChange> counters;  // user and system counters, in the order raised
};

struct StoredMessageUndo {
  bool active = false;
  std::vector<PartUndo> parts;
};

// What the import pass holds open for the postings of one conference.
struct ImportPosting {
  VelmorBase* base = nullptr;  // the run's, for the conference, system and user records
  ConferenceWork* work = nullptr;  // its files (the text file open for the pass) and buffers
  RunProgress* progress = nullptr;
  ConferenceCounts* counts = nullptr;  // parts counts every message posted
  // The conference's HARLOW.HGH pointer as the postings leave it. It moves
  // to a number posted only while no message of another program lies
  // between it and that number; a message another program posted meanwhile
  // keeps it below, so that the next export still sends that message, and
  // the postings above go into the own postings (own_postings.h) instead.
  int32_t highPointer = 0;
  // The conference's kind, read once at the start of the pass.
  bool netmail = false;
  bool network = false;
  StoredMessageUndo undo;
};

// Around the parts of one stored message, up to and including the storing
// of its ring entry: from begin on, a fatal error takes the parts back.
void beginStoredMessage(ImportPosting& posting);
void finishStoredMessage(ImportPosting& posting);

// Posts the header record in the work's headerFile.record with the text in
// its bodyBuffer.
// Outside begin and finish, the one part is all or nothing by itself.
void postImportedMessage(ImportPosting& posting);
