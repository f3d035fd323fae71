// The raw material of every Velmor record: a fixed-size byte array with
// little-endian integers, bit sets and NUL-terminated texts at fixed offsets.
// Records are kept as the bytes that were read, so every byte that nothing
// interprets goes back to the file exactly as it came.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// A 32-bit little-endian value at p, for the small files that are no
// record (rings, journals, pointers).
inline uint32_t loadLittle32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void storeLittle32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

template <size_t N>
class RecordBytes {
 public:
  static constexpr int32_t size = static_cast<int32_t>(N);

  std::array<uint8_t, N> bytes{};

  void clear() { bytes.fill(0); }

  int16_t loadInt16(size_t offset) const {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
  }
  void storeInt16(size_t offset, int16_t value) {
    auto bits = static_cast<uint16_t>(value);
    bytes[offset] = static_cast<uint8_t>(bits);
    bytes[offset + 1] = static_cast<uint8_t>(bits >> 8);
  }
  int32_t loadInt32(size_t offset) const { return static_cast<int32_t>(loadLittle32(bytes.data() + offset)); }
  void storeInt32(size_t offset, int32_t value) { storeLittle32(bytes.data() + offset, static_cast<uint32_t>(value)); }

  // Bit i of the bit set starting at offset is bit (i mod 8) of byte i div 8.
  int testBit(size_t offset, int bit) const { return (bytes[offset + bit / 8] >> (bit % 8)) & 1; }
  void setBit(size_t offset, int bit, int value) {
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    uint8_t& byte = bytes[offset + bit / 8];
    byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }
  // Clears bits first to last (inclusive) of the bit set at offset.
  void clearBits(size_t offset, int first, int last) {
    for (int bit = first; bit <= last; ++bit) setBit(offset, bit, 0);
  }

  void zeroFrom(size_t offset) { std::fill(bytes.begin() + offset, bytes.end(), uint8_t{0}); }

  // The text of a field: up to its NUL, or the whole field when another
  // program left it without one. Never reads past the field.
  std::string loadText(size_t offset, size_t width) const {
    const char* start = reinterpret_cast<const char*>(bytes.data() + offset);
    const void* nul = std::memchr(start, 0, width);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : width;
    return std::string(start, length);
  }
  // Copies the text and its NUL, cut to width - 1 characters so that it can
  // never run into the next field. Bytes after the NUL keep what they held.
  void storeText(size_t offset, size_t width, std::string_view text) {
    size_t length = std::min(text.size(), width - 1);
    std::memcpy(bytes.data() + offset, text.data(), length);
    bytes[offset + length] = 0;
  }
  char* textAddress(size_t offset) { return reinterpret_cast<char*>(bytes.data() + offset); }
};

// A record that the run only counts or keeps open, never interprets.
template <size_t N>
class RawRecord : public RecordBytes<N> {};
