// The import's provisional ring entries. A stored message's CRC must not be
// on the disk before the posting it stands for (a power cut would lose the
// message: the next run takes it for a duplicate), and syncing every posting
// is dear. So the import enters its CRCs into the ring in memory only, and
// writes each one, with the numbers of the postings it stands for, into the
// conference's journal "%d.PND" (after a 4-byte mark, 12 bytes each: CRC,
// first and last message number, little-endian; 0 and 0 for a message
// refused, which posts nothing). The mark is synced before the first
// posting, so a run finding it knows an import of ours did not finish. The ring reaches the disk at the end of the conference, after
// the postings and their counters have been synced; then the journal is
// emptied. The next run settles what a crash left in it before anything
// else is done in the conference: an entry whose last posting is in the
// base with its text whole goes into the ring, one whose posting is not
// goes away (its message is posted again). The journal is synced with the
// postings at each of the import's sync points. A kill costs at most the one
// message posted and not yet entered; a power cut at most the postings
// since the last sync point, posted twice.
#pragma once

#include <cstdint>
#include <string>

#include "bbsdata/velmor_files.h"
#include "conference/conference_work.h"
#include "platform/system.h"

// Before the link's checks: while the conference's journal says an import of
// ours was under way, a header file ending in a torn record (a power cut in
// its append) is cut back to its whole records.
void cutTornHeader(const VelmorBase& base, int16_t conference);
// Before the conference's export. Also brings the message base into line
// after a power cut: trailing headers whose text never reached the disk are
// cut off, a conference counter behind its last header is moved up to it,
// and HARLOW.HGH moves over our own postings that lie just above it (never
// over another program's message). Needs the conference's ring loaded.
void settleImportJournal(VelmorBase& base, ConferenceWork& work);
// After each stored message the import has dealt with.
void noteImportedMessage(ConferenceWork& work, uint32_t crc, int32_t firstNumber, int32_t lastNumber);
// The same, ending nothing (for the undo of a failed posting): false when
// the write failed.
bool tryNoteImportedMessage(ConferenceWork& work, uint32_t crc, int32_t firstNumber, int32_t lastNumber);
// The journal's open file is the work's (work.journal), which the import's
// sync points sync with the postings.
// Once the ring holding the journal's entries is synced.
void clearImportJournal(ConferenceWork& work);
