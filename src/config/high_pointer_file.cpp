#include "config/high_pointer_file.h"

#include "base/fatal_error.h"

int32_t highPointer = 0;

namespace {

Stream* pointerFile = nullptr;

constexpr size_t recordSize = 4;

// Record k - 1 belongs to conference k. The index is the 16-bit conference
// number minus one, kept 16 bits wide, and only then widened.
bool seekToRecord(int16_t conference) {
  if (pointerFile == nullptr) return false;
  int16_t index = static_cast<int16_t>(conference - 1);
  return pointerFile->seek(static_cast<int64_t>(recordSize) * int32_t{index}, platform::SeekFrom::Start);
}

}  // namespace

void openHighPointerFile(const std::string& directory) {
  closeHighPointerFile();  // one HARLOW.HGH at a time
  std::string path = directory + (directory.empty() ? "" : "\\") + "HARLOW.HGH";
  bool missing = false;
  pointerFile = openShared(path, "r+b", ShareMode::DenyNone, &missing);
  // Only a missing file is created: "w+b" empties an existing file, so a
  // file that is merely busy must never get it.
  if (pointerFile == nullptr && missing) pointerFile = openShared(path, "w+b", ShareMode::DenyNone);
  if (pointerFile == nullptr) fatalError("Unable to open: HARLOW.HGH");
}

void readHighPointer(int16_t conference) {
  if (!seekToRecord(conference)) fatalError("Disk read error: High message pointer file!");
  uint8_t bytes[recordSize];
  if (lockedRead(bytes, recordSize, 1, pointerFile) != 1) fatalError("Disk read error: High message pointer file!");
  uint32_t value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  highPointer = static_cast<int32_t>(value);
}

size_t writeHighPointer(int16_t conference) {
  if (!seekToRecord(conference)) fatalError("Disk write error: High message pointer file!");
  uint32_t value = static_cast<uint32_t>(highPointer);
  uint8_t bytes[recordSize] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return lockedWrite(bytes, recordSize, 1, pointerFile);
}

void flushHighPointerFile() {
  if (pointerFile != nullptr) pointerFile->flush();
}

int32_t countHighPointers() {
  if (pointerFile == nullptr || !pointerFile->seek(0, platform::SeekFrom::End)) return 0;
  return static_cast<int32_t>(pointerFile->tell() / static_cast<int64_t>(recordSize));
}

void closeHighPointerFile() {
  closeStream(pointerFile);
  pointerFile = nullptr;
}
