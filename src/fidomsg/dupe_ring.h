// The duplicate ring of a conference: the CRC-32 values of the last 5,000
// texts written out or read in, kept in "%d.CRC" (20,004 bytes: the next
// slot, then the 5,000 values, little-endian). The import looks texts up in
// a sorted copy made after the export, so values it adds itself are only
// seen from the next conference or run on.
#pragma once

#include <cstdint>

constexpr int ringSlots = 5000;
constexpr int ringFileSize = 4 + 4 * ringSlots;

struct DupeRing {
  uint32_t nextSlot = 0;
  uint32_t crcs[ringSlots] = {};
};

extern DupeRing* dupeRing;
extern DupeRing* sortedRing;

// IEEE 802.3 CRC-32 of the text up to its NUL.
uint32_t crc32Text(const char* text);

// A missing ring file gives a fresh ring of zeros, saved at once.
void loadDupeRing(int16_t conference);
void saveDupeRing(int16_t conference);
void addToDupeRing(uint32_t crc);
void sortDupeRing();
// The slot of sortedRing holding the value, or -1.
int findInSortedRing(uint32_t crc);
