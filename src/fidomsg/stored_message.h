// A FidoNet stored message (*.MSG): the 190-byte header of the FTS-0001
// layout, then the text up to its NUL. The header is kept as its bytes, so a
// header read from another program's file is looked at, never re-encoded.
#pragma once

#include <cstdint>
#include <string_view>

#include "bbsdata/record_bytes.h"

constexpr uint16_t attributePrivate = 0x0001;
constexpr uint16_t attributeCrash = 0x0002;
constexpr uint16_t attributeKillSent = 0x0080;
constexpr uint16_t attributeLocal = 0x0100;

class StoredMsgHeader : public RecordBytes<190> {
 public:
  static constexpr size_t fromUserNameOffset = 0, toUserNameOffset = 36, nameWidth = 36;
  static constexpr size_t subjectOffset = 72, subjectWidth = 72;
  static constexpr size_t dateTimeOffset = 144, dateTimeWidth = 20;
  static constexpr size_t timesReadOffset = 164, destNodeOffset = 166, origNodeOffset = 168, costOffset = 170;
  static constexpr size_t origNetOffset = 172, destNetOffset = 174, destZoneOffset = 176, origZoneOffset = 178;
  static constexpr size_t destPointOffset = 180, origPointOffset = 182, replyToOffset = 184;
  static constexpr size_t attributeOffset = 186, nextReplyOffset = 188;

  // Cut to 35, 35 and 71 characters: every field ends in a NUL of its own.
  void setFromUserName(std::string_view name) { storeText(fromUserNameOffset, nameWidth, name); }
  void setToUserName(std::string_view name) { storeText(toUserNameOffset, nameWidth, name); }
  void setSubject(std::string_view subject) { storeText(subjectOffset, subjectWidth, subject); }
  const uint8_t* fromUserNameField() const { return bytes.data() + fromUserNameOffset; }
  const uint8_t* toUserNameField() const { return bytes.data() + toUserNameOffset; }
  const uint8_t* subjectField() const { return bytes.data() + subjectOffset; }
  uint8_t* dateTimeField() { return bytes.data() + dateTimeOffset; }
  const uint8_t* dateTimeField() const { return bytes.data() + dateTimeOffset; }

  int16_t destNode() const { return loadInt16(destNodeOffset); }
  int16_t origNode() const { return loadInt16(origNodeOffset); }
  int16_t origNet() const { return loadInt16(origNetOffset); }
  int16_t destNet() const { return loadInt16(destNetOffset); }
  int16_t destZone() const { return loadInt16(destZoneOffset); }
  int16_t origZone() const { return loadInt16(origZoneOffset); }
  int16_t destPoint() const { return loadInt16(destPointOffset); }
  int16_t origPoint() const { return loadInt16(origPointOffset); }
  int16_t attribute() const { return loadInt16(attributeOffset); }
  void setDestNode(int16_t value) { storeInt16(destNodeOffset, value); }
  void setOrigNode(int16_t value) { storeInt16(origNodeOffset, value); }
  void setOrigNet(int16_t value) { storeInt16(origNetOffset, value); }
  void setDestNet(int16_t value) { storeInt16(destNetOffset, value); }
  void setDestZone(int16_t value) { storeInt16(destZoneOffset, value); }
  void setOrigZone(int16_t value) { storeInt16(origZoneOffset, value); }
  void setDestPoint(int16_t value) { storeInt16(destPointOffset, value); }
  void setOrigPoint(int16_t value) { storeInt16(origPointOffset, value); }
  void setAttribute(int16_t value) { storeInt16(attributeOffset, value); }
};
