#include "bbsdata/own_postings.h"

#include <algorithm>

#include "base/fatal_error.h"
#include "base/record_bytes.h"
#include "platform/crc32.h"
#include "platform/system.h"
#include "sharedio/shared_io.h"
#include "sharedio/system_fault.h"

std::string ownPostingsFileName(int16_t conference) { return std::to_string(conference) + ".OWN"; }

uint32_t headerFingerprint(const MessageHeaderRecord& header) {
  using H = MessageHeaderRecord;
  // From, to and subject lie side by side, as do the text's place and the
  // message number.
  uint8_t bytes[3 * H::nameWidth + H::dateTextWidth + 12];
  const uint8_t* record = header.bytes.data();
  std::copy_n(record + H::fromNameOffset, 3 * H::nameWidth, bytes);
  std::copy_n(record + H::dateTextOffset, H::dateTextWidth, bytes + 3 * H::nameWidth);
  std::copy_n(record + H::textOffsetOffset, 12, bytes + 3 * H::nameWidth + H::dateTextWidth);
  return platform::crc32(bytes, sizeof bytes);
}

int64_t OwnPostingsFile::append(int16_t conference, const OwnPosting& entry) {
  std::string name = ownPostingsFileName(conference);
  if (!ownFile || ownFileName != name) {
    OpenFailure failure;
    ownFile = openOrCreateShared(name, ShareMode::DenyWrite, &failure);
    if (!ownFile) fatalSystemError(failure.error, name, "Unable to open: %s", name.c_str());
    ownFileName = name;
  }
  // After the last whole entry: a partial one left by a crash is written over.
  int64_t at = fileLength(ownFile.get()) / ownPostingSize * ownPostingSize;
  uint8_t bytes[ownPostingSize];
  storeLittle32(bytes, static_cast<uint32_t>(entry.msgNumber));
  storeLittle32(bytes + 4, entry.fingerprint);
  if (!ownFile->seek(at, platform::SeekFrom::Start) || lockedWrite(bytes, sizeof bytes, 1, ownFile.get()) != 1)
    fatalSystemError(streamError(ownFile.get()), name, "Disk write error: %s!", name.c_str());
  return at;
}

bool OwnPostingsFile::takeBack(int64_t at) {
  if (!ownFile) return false;
  if (fileLength(ownFile.get()) > at + ownPostingSize) return false;  // not the last entry
  return lockedTruncate(ownFile.get(), at);
}

void OwnPostingsFile::close() {
  if (!ownFile) return;
  bool empty = fileLength(ownFile.get()) == 0;  // its only entries were taken back
  bool synced = ownFile->syncData();
  int error = ownFile->lastError();
  ownFile.reset();
  if (!synced) fatalSystemError(error, ownFileName, "Disk write error: %s!", ownFileName.c_str());
  // A file left behind passes nothing over: its entries name no message
  // above the pointer, and the next export forgets it.
  if (empty) (void)platform::os().removeFile(ownFileName);
}

std::vector<OwnPosting> readOwnPostings(int16_t conference) {
  std::vector<OwnPosting> entries;
  std::string name = ownPostingsFileName(conference);
  OpenFailure failure;
  StreamHandle file = openShared(name, "rb", ShareMode::DenyNone, &failure);
  if (!file) {
    // A file that is there and cannot be read would let Harlow's own
    // postings go out again.
    if (failure.status != platform::OpenStatus::Missing)
      fatalSystemError(failure.error, name, "Unable to open: %s", name.c_str());
    return entries;
  }
  int64_t count = fileLength(file.get()) / ownPostingSize;
  std::vector<uint8_t> bytes(static_cast<size_t>(count * ownPostingSize));
  if (count > 0 && lockedRead(bytes.data(), bytes.size(), 1, file.get()) != 1)
    fatalSystemError(file->lastError(), name, "Disk read error: %s", name.c_str());
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* entry = bytes.data() + i * ownPostingSize;
    entries.push_back({static_cast<int32_t>(loadLittle32(entry)), loadLittle32(entry + 4)});
  }
  // Posted in rising order; sorted all the same, for the export's search.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const OwnPosting& a, const OwnPosting& b) { return a.msgNumber < b.msgNumber; });
  return entries;
}

bool isOwnPosting(const std::vector<OwnPosting>& entries, const MessageHeaderRecord& header) {
  if (entries.empty()) return false;
  int32_t number = header.msgNumber();
  auto first = std::lower_bound(entries.begin(), entries.end(), number,
                                [](const OwnPosting& entry, int32_t wanted) { return entry.msgNumber < wanted; });
  if (first == entries.end() || first->msgNumber != number) return false;
  uint32_t fingerprint = headerFingerprint(header);
  for (auto entry = first; entry != entries.end() && entry->msgNumber == number; ++entry)
    if (entry->fingerprint == fingerprint) return true;
  return false;
}

void forgetOwnPostings(int16_t conference) {
  std::string name = ownPostingsFileName(conference);
  removeFileOrEnd(name);
}
