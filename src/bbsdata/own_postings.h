// "%d.OWN" in the Harlow directory: the messages the import posted into
// conference n that its HARLOW.HGH pointer could not move past, because a
// message of another program (a user of the BBS posting meanwhile) lay
// between the pointer and them. The pointer stays below that message, so
// the next export sends it out; the export passes over the messages named
// here instead of sending Harlow's own postings back out, and forgets the
// file once its pointer has moved past them all.
//
// Each entry is 8 bytes, little-endian: the message number and the
// fingerprint of its header (headerFingerprint), so that a number another
// program took after an undone posting is never passed over. Entries are
// appended in one write each, before the header they name, and a partial
// entry at the end (a crash in the write) is not read. The file is synced
// with the import's other files at the end of the conference, and removed
// only after the pointer past its entries is on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/velmor_records.h"
#include "sharedio/shared_io.h"

struct OwnPosting {
  int32_t msgNumber = 0;
  uint32_t fingerprint = 0;
};
constexpr int64_t ownPostingSize = 8;

std::string ownPostingsFileName(int16_t conference);

// The CRC-32 of what a posting sets once and no program changes later: the
// names, the subject, the date, the message number and where its text lies.
uint32_t headerFingerprint(const MessageHeaderRecord& header);

// The import's side, one conference at a time: the file opened at its first
// entry. Going out of scope closes it unsynced (close syncs it).
class OwnPostingsFile {
 public:
  OwnPostingsFile() = default;
  OwnPostingsFile(const OwnPostingsFile&) = delete;
  OwnPostingsFile& operator=(const OwnPostingsFile&) = delete;

  // Appends the entry (opening or creating the file at the first one) and
  // returns where it starts; a file that cannot be opened ends the run with
  // "Unable to open: %s", a write that fails with "Disk write error: %s!".
  int64_t append(int16_t conference, const OwnPosting& entry);
  // The undo of a posting: cuts the file back to `at` when the entry there
  // is the last one. Ends nothing; false when that failed.
  bool takeBack(int64_t at);
  // Syncs the file when it is open ("Disk write error: %s!" when that
  // fails) and closes it.
  void close();

 private:
  StreamHandle ownFile;
  std::string ownFileName;
};

// The export's side: the whole entries of the conference's file, in the
// order of their numbers; empty when there is no file.
std::vector<OwnPosting> readOwnPostings(int16_t conference);
// Whether the header is one of the entries: its number and its fingerprint.
bool isOwnPosting(const std::vector<OwnPosting>& entries, const MessageHeaderRecord& header);
// Removes the conference's file; the caller has the pointer past every
// entry on disk. "Unable to remove file: %s!" when it stays.
void forgetOwnPostings(int16_t conference);
