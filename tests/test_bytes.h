// Little-endian fields and stored messages written out by hand for the
// tests, independently of the program's own record code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

inline void put16(std::string& bytes, size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& bytes, size_t offset, int32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

inline int get16(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

inline int32_t get32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[offset + i])} << (8 * i);
  return static_cast<int32_t>(value);
}

// The fields of a stored message's 190-byte header that the tests set.
struct StoredFields {
  std::string from = "Far Away";
  std::string to = "All";
  std::string subject{};
  std::string dateTime = "05 Jan 97  13:45:10";  // as many of the 20 bytes as given
  int destNode = 0, origNode = 0, origNet = 0, destNet = 0, destZone = 0, origZone = 0, destPoint = 0, origPoint = 0;
  int attribute = 0;
};

inline std::string storedHeaderBytes(const StoredFields& f) {
  std::string bytes(190, '\0');
  bytes.replace(0, f.from.size(), f.from);
  bytes.replace(36, f.to.size(), f.to);
  bytes.replace(72, f.subject.size(), f.subject);
  bytes.replace(144, f.dateTime.size(), f.dateTime);
  put16(bytes, 166, f.destNode);
  put16(bytes, 168, f.origNode);
  put16(bytes, 172, f.origNet);
  put16(bytes, 174, f.destNet);
  put16(bytes, 176, f.destZone);
  put16(bytes, 178, f.origZone);
  put16(bytes, 180, f.destPoint);
  put16(bytes, 182, f.origPoint);
  put16(bytes, 186, f.attribute);
  return bytes;
}

// The header, the text and its NUL.
inline std::string storedMessageBytes(const StoredFields& fields, const std::string& text) {
  return storedHeaderBytes(fields) + text + std::string(1, '\0');
}

}  // namespace testing_support
