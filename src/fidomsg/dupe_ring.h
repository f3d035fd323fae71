// The duplicate ring of a conference: the CRC-32 values of the last 5,000
// texts written out or read in, kept in "%d.CRC" (20,004 bytes: the next
// slot, then the 5,000 values, little-endian). The import looks texts up in
// a sorted copy made after the export, so values it adds itself are only
// seen from the next conference or run on. Where the ring's writes fall in
// the export's crash protocol is told at the top of export_pass.cpp.
#pragma once

#include <cstdint>

#include <string>

#include "fidomsg/crc32_text.h"
#include "sharedio/shared_io.h"

constexpr int ringSlots = 5000;
constexpr int ringFileSize = 4 + 4 * ringSlots;

// Held in host order; the file's little-endian bytes are converted on load
// and save. nextSlot is always 0 to 4,999 (load brings it back into range).
// Slots never written hold 0, so until the ring has wrapped a text whose
// CRC-32 is 0 counts as seen.
struct DupeRing {
  uint32_t nextSlot = 0;
  uint32_t crcs[ringSlots] = {};
};
static_assert(sizeof(DupeRing) == ringFileSize);

// The ring file of the conference in hand, with the run's two rings (the
// live ring of the conference being worked on and its sorted copy, obtained
// once and lent to every conference). Its file closes when it goes out of
// scope.
class DupeRingFile {
 public:
  DupeRingFile(DupeRing& live, DupeRing& sorted) : dupeRing(&live), sortedRing(&sorted) {}
  ~DupeRingFile() { close(); }
  DupeRingFile(const DupeRingFile&) = delete;
  DupeRingFile& operator=(const DupeRingFile&) = delete;

  // Reads the conference's ring file into the live ring and keeps the file
  // open (deny-write) for the conference's writes until close. A missing
  // file gives a fresh ring of zeros, created whole under a temporary name
  // and then published, so no crash leaves a 0-byte or cut ring. A file
  // that stays unavailable ends the run: it is never replaced by an empty
  // ring.
  void load(int16_t conference);
  // Writes the whole of the live ring over the conference's ring file in
  // place (never emptying it first); a failure ends the run.
  void save(int16_t conference);
  // In memory only; storeEntry puts it on disk.
  void add(uint32_t crc);
  // Writes the slot last filled by add and the next-slot index in place,
  // under one lock, the next-slot index written first, so that a crash
  // between the two leaves the new value out (one message handled again)
  // rather than in a slot the next value overwrites (lost later, silently).
  void storeEntry();
  // The same, ending nothing: false when the write failed.
  bool tryStoreEntry();
  // Takes the value last added back out of the ring in memory (the slot gets
  // the value it held before, the next-slot index goes back), as if it had
  // never been added. Only the import takes values back, and it writes its
  // values to the ring file only once the conference is done.
  void takeBackEntry();
  // The value last added.
  uint32_t lastAdded() const;
  // fdatasync of the ring file: the values written are on the disk.
  void sync();
  void close();
  // The sorted copy becomes the live ring with its slots in ascending order.
  void sort();
  // The slot of the sorted copy holding the value, or -1.
  int findInSorted(uint32_t crc) const;

  DupeRing& live() { return *dupeRing; }
  const DupeRing& live() const { return *dupeRing; }
  const DupeRing& sorted() const { return *sortedRing; }

 private:
  void writeBytes(const uint8_t* bytes, int64_t offset, size_t length, const std::string& name);

  DupeRing* dupeRing;
  DupeRing* sortedRing;
  StreamHandle ringFile;  // of the conference in hand
  int16_t ringConference = 0;
  uint32_t lastFilledSlot = 0;
  uint32_t valueOverwritten = 0;  // what that slot held before
};
