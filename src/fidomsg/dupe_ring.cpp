#include "fidomsg/dupe_ring.h"

#include <algorithm>
#include <string>

#include "base/fatal_error.h"
#include "base/record_bytes.h"
#include "platform/system.h"
#include "sharedio/shared_io.h"
#include "sharedio/system_fault.h"

namespace {

std::string ringFileName(int16_t conference) { return std::to_string(conference) + ".CRC"; }

void decodeRing(const uint8_t* bytes, DupeRing& ring) {
  // A next slot out of range (a damaged or foreign file) is brought back
  // into it, so no value is ever stored outside the 5,000 slots.
  ring.nextSlot = loadLittle32(bytes) % ringSlots;
  for (int i = 0; i < ringSlots; ++i) ring.crcs[i] = loadLittle32(bytes + 4 + 4 * i);
}

void encodeRing(const DupeRing& ring, uint8_t* bytes) {
  storeLittle32(bytes, ring.nextSlot);
  for (int i = 0; i < ringSlots; ++i) storeLittle32(bytes + 4 + 4 * i, ring.crcs[i]);
}

// A missing ring is written whole under a temporary name and then given its
// own: a crash before that leaves no ring (made again next time), never a
// short one.
void createRingFile(const std::string& name) {
  std::string temporary = ".harlow-ring-" + name + ".tmp";
  // Created, never found: a name already there (the leftover of a crashed
  // run, or a link someone planted) is removed, never written through, and
  // a name that cannot be had stops the run.
  OpenFailure failure;
  StreamHandle file = openShared(temporary, "w+bx", ShareMode::DenyWrite, &failure);
  if (!file && failure.status == platform::OpenStatus::Exists && platform::os().removeFile(temporary))
    file = openShared(temporary, "w+bx", ShareMode::DenyWrite, &failure);
  if (!file)
    fatalSystemError(failure.error, temporary, "Unable to create %s (for %s): the name is taken or cannot be created!",
                     temporary.c_str(), name.c_str());
  uint8_t bytes[ringFileSize];
  encodeRing(DupeRing{}, bytes);
  size_t written = lockedWrite(bytes, ringFileSize, 1, file.get());
  bool synced = written == 1 && file->syncData();
  int error = file->lastError();
  file.reset();  // closed before it is published and its temporary name removed
  if (!synced) fatalSystemError(error, temporary, "Disk write error: %s!", name.c_str());
  platform::PublishResult published = platform::os().publishFile(temporary, name, platform::PublishMode::LinkWhereSupported);
  // Exists: another program made it meanwhile; its ring is the one to use.
  if (published.status == platform::PublishStatus::Failed)
    fatalSystemError(published.error, name, "Disk write error: %s!", name.c_str());
  // The new name is durable before any value is entered: a ring whose name
  // a power cut takes would let the import post our own exports back.
  syncDirectoryOrEnd(".");
  // A temporary left behind is removed by the next create of this ring,
  // which takes the name exclusively and removes what it finds there.
  (void)platform::os().removeFile(temporary);
}

StreamHandle openRingForWriting(const std::string& name) {
  OpenFailure failure;
  StreamHandle file = openShared(name, "r+b", ShareMode::DenyWrite, &failure);
  if (!file && failure.status == platform::OpenStatus::Missing) {
    createRingFile(name);
    file = openShared(name, "r+b", ShareMode::DenyWrite, &failure);
  }
  if (!file) fatalSystemError(failure.error, name, "Disk write error: %s!", name.c_str());
  return file;
}

}  // namespace

void DupeRingFile::writeBytes(const uint8_t* bytes, int64_t offset, size_t length, const std::string& name) {
  if (!ringFile->seek(offset, platform::SeekFrom::Start) || lockedWrite(bytes, length, 1, ringFile.get()) != 1)
    fatalSystemError(ringFile->lastError(), name, "Disk write error: %s!", name.c_str());
}

void DupeRingFile::close() {
  ringFile.reset();
  ringConference = 0;
}

void DupeRingFile::load(int16_t conference) {
  close();
  std::string name = ringFileName(conference);
  OpenFailure failure;
  StreamHandle file = openShared(name, "r+b", ShareMode::DenyNone, &failure);
  if (!file) {
    // A ring that exists but stays held by another program is never replaced
    // by an empty one: the import would post again every stored message
    // still lying in the echo directory.
    if (failure.status != platform::OpenStatus::Missing)
      fatalSystemError(failure.error, name, "Unable to open: %s", name.c_str());
    *dupeRing = DupeRing{};
    ringFile = openRingForWriting(name);
    ringConference = conference;
    return;
  }
  uint8_t bytes[ringFileSize] = {};
  int64_t expected = std::clamp<int64_t>(fileLength(file.get()), 0, ringFileSize);
  size_t got = lockedRead(bytes, 1, ringFileSize, file.get());
  int error = file->lastError();
  file.reset();  // before the deny-write open below, which this open would refuse
  // A read that could not get its lock (or failed) would leave an empty ring
  // that the next save writes over the real one; so it ends the run instead.
  if (static_cast<int64_t>(got) < expected) fatalSystemError(error, name, "Disk read error: %s!", name.c_str());
  // A short file keeps the whole values it holds; the rest of the ring is
  // zero, as if those slots had never been written.
  std::fill(bytes + got / 4 * 4, bytes + ringFileSize, uint8_t{0});
  decodeRing(bytes, *dupeRing);
  ringFile = openRingForWriting(name);
  ringConference = conference;
  // A short file (written by another program, or by an older version cut
  // off in its save) is made whole at once, so the writes in place below
  // always land inside the 20,004 bytes.
  if (got < static_cast<size_t>(ringFileSize)) save(conference);
}

void DupeRingFile::save(int16_t conference) {
  std::string name = ringFileName(conference);
  if (!ringFile || ringConference != conference) {
    close();
    ringFile = openRingForWriting(name);
    ringConference = conference;
  }
  uint8_t bytes[ringFileSize];
  encodeRing(*dupeRing, bytes);
  // In place: the file is never emptied, so a crash in the middle leaves
  // the values of the last write beside those of this one, both whole.
  writeBytes(bytes, 0, ringFileSize, name);
}

bool DupeRingFile::tryStoreEntry() {
  if (!ringFile) return true;
  uint8_t next[4], value[4];
  storeLittle32(next, dupeRing->nextSlot);
  storeLittle32(value, dupeRing->crcs[lastFilledSlot]);
  WritePiece pieces[] = {{0, next, 4}, {4 + 4 * int64_t{lastFilledSlot}, value, 4}};
  return lockedWritePieces(pieces, 2, ringFile.get());
}

void DupeRingFile::takeBackEntry() {
  dupeRing->crcs[lastFilledSlot] = valueOverwritten;
  dupeRing->nextSlot = lastFilledSlot;
}

uint32_t DupeRingFile::lastAdded() const { return dupeRing->crcs[lastFilledSlot]; }

void DupeRingFile::storeEntry() {
  if (!tryStoreEntry())
    fatalSystemError(streamError(ringFile.get()), ringFileName(ringConference), "Disk write error: %s!",
                     ringFileName(ringConference).c_str());
}

void DupeRingFile::sync() {
  if (ringFile && !ringFile->syncData())
    fatalSystemError(ringFile->lastError(), ringFileName(ringConference), "Disk write error: %s!",
                     ringFileName(ringConference).c_str());
}

void DupeRingFile::add(uint32_t crc) {
  // In range after every load; the modulo keeps a value set anywhere else
  // from ever reaching past the slots.
  uint32_t slot = dupeRing->nextSlot % ringSlots;
  valueOverwritten = dupeRing->crcs[slot];
  dupeRing->crcs[slot] = crc;
  lastFilledSlot = slot;
  dupeRing->nextSlot = slot + 1 == ringSlots ? 0 : slot + 1;
}

void DupeRingFile::sort() {
  *sortedRing = *dupeRing;
  uint32_t* slots = sortedRing->crcs;
  // Shell sort with halving gaps: 2,500, 1,250, ..., 2, 1.
  for (int gap = ringSlots / 2; gap > 0; gap /= 2) {
    for (int k = 0; k + gap <= ringSlots - 1; ++k) {
      for (int i = k + gap, j = k; j >= 0 && slots[i] < slots[j]; i = j, j -= gap) std::swap(slots[i], slots[j]);
    }
  }
}

int DupeRingFile::findInSorted(uint32_t crc) const {
  // Over all 5,000 slots, the zeros of slots never written included.
  int lo = 0, hi = ringSlots - 1;
  while (hi >= lo) {
    int mid = (lo + hi) / 2;
    if (sortedRing->crcs[mid] == crc) return mid;
    if (sortedRing->crcs[mid] > crc) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}
