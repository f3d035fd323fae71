#include "fidomsg/dupe_ring.h"

#include <array>
#include <string>

#include "run/fatal_error.h"
#include "sharedio/shared_io.h"

DupeRing* dupeRing = nullptr;
DupeRing* sortedRing = nullptr;

namespace {

std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    table[i] = crc;
  }
  return table;
}

std::string ringFileName(int16_t conference) { return std::to_string(conference) + ".CRC"; }

uint32_t load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void store32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint32_t crc32Text(const char* text) {
  static const std::array<uint32_t, 256> table = makeCrcTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    crc = table[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void loadDupeRing(int16_t conference) {
  std::string name = ringFileName(conference);
  *dupeRing = DupeRing{};
  platform::OpenStatus status;
  Stream* file = openShared(name, "r+b", ShareMode::DenyNone, &status);
  if (!file) {
    // A ring that exists but stays held by another program is never replaced
    // by an empty one: the import would post every stored message again.
    if (status != platform::OpenStatus::Missing) fatalError("Unable to open: %s", name.c_str());
    saveDupeRing(conference);
    return;
  }
  uint8_t bytes[ringFileSize] = {};
  // A short file keeps the values it holds; the rest stay zero.
  lockedRead(bytes, 1, ringFileSize, file);
  closeStream(file);
  // A next slot out of range is brought back into it, so that no value is
  // ever stored outside the 5,000 slots.
  dupeRing->nextSlot = load32(bytes) % ringSlots;
  for (int i = 0; i < ringSlots; ++i) dupeRing->crcs[i] = load32(bytes + 4 + 4 * i);
}

void saveDupeRing(int16_t conference) {
  std::string name = ringFileName(conference);
  Stream* file = openShared(name, "w+b", ShareMode::DenyWrite);
  if (!file) fatalError("Disk write error: %s!", name.c_str());
  uint8_t bytes[ringFileSize];
  store32(bytes, dupeRing->nextSlot);
  for (int i = 0; i < ringSlots; ++i) store32(bytes + 4 + 4 * i, dupeRing->crcs[i]);
  lockedWrite(bytes, ringFileSize, 1, file);
  closeStream(file);
}

void addToDupeRing(uint32_t crc) {
  dupeRing->crcs[dupeRing->nextSlot % ringSlots] = crc;
  dupeRing->nextSlot = (dupeRing->nextSlot + 1) % ringSlots;
}

void sortDupeRing() {
  *sortedRing = *dupeRing;
  uint32_t* slots = sortedRing->crcs;
  for (int gap = ringSlots / 2; gap > 0; gap /= 2) {
    for (int k = 0; k + gap <= ringSlots - 1; ++k) {
      for (int i = k + gap, j = k; j >= 0 && slots[i] < slots[j]; i = j, j -= gap) {
        uint32_t swap = slots[i];
        slots[i] = slots[j];
        slots[j] = swap;
      }
    }
  }
}

int findInSortedRing(uint32_t crc) {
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
