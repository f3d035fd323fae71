// A FidoNet stored message (*.MSG): the 190-byte header of the FTS-0001
// layout, then the text up to its NUL. The header is kept as its bytes, so a
// header read from another program's file is looked at, never re-encoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/record_bytes.h"

// The Attribute bits the program sets or reads; no other bit is touched.
constexpr uint16_t attributePrivate = 0x0001;
constexpr uint16_t attributeCrash = 0x0002;
constexpr uint16_t attributeKillSent = 0x0080;
constexpr uint16_t attributeLocal = 0x0100;

constexpr size_t storedMsgHeaderSize = 190;

// A line of the text that starts with SOH is a kludge line.
constexpr char kludgeStart = 0x01;

class StoredMsgHeader : public RecordBytes<storedMsgHeaderSize> {
 public:
  static constexpr size_t fromUserNameOffset = 0, toUserNameOffset = 36, nameWidth = 36;
  static constexpr size_t subjectOffset = 72, subjectWidth = 72;
  static constexpr size_t dateTimeOffset = 144, dateTimeWidth = 20;
  static constexpr size_t timesReadOffset = 164, destNodeOffset = 166, origNodeOffset = 168, costOffset = 170;
  static constexpr size_t origNetOffset = 172, destNetOffset = 174, destZoneOffset = 176, origZoneOffset = 178;
  static constexpr size_t destPointOffset = 180, origPointOffset = 182, replyToOffset = 184;
  static constexpr size_t attributeOffset = 186, nextReplyOffset = 188;

  // Cut to 35, 35 and 71 characters: every field ends in a NUL of its own,
  // so a Velmor name of up to 60 characters never runs into the next field.
  void setFromUserName(std::string_view name) { storeText(fromUserNameOffset, nameWidth, name); }
  void setToUserName(std::string_view name) { storeText(toUserNameOffset, nameWidth, name); }
  void setSubject(std::string_view subject) { storeText(subjectOffset, subjectWidth, subject); }
  // Up to the field's NUL, or the whole field when another program left it
  // without one.
  std::string fromUserName() const { return loadText(fromUserNameOffset, nameWidth); }
  std::string toUserName() const { return loadText(toUserNameOffset, nameWidth); }
  std::string subject() const { return loadText(subjectOffset, subjectWidth); }
  const uint8_t* fromUserNameField() const { return bytes.data() + fromUserNameOffset; }
  const uint8_t* toUserNameField() const { return bytes.data() + toUserNameOffset; }
  const uint8_t* subjectField() const { return bytes.data() + subjectOffset; }
  // The 20 bytes of DateTime (see date_time.h for both forms).
  uint8_t* dateTimeField() { return bytes.data() + dateTimeOffset; }
  const uint8_t* dateTimeField() const { return bytes.data() + dateTimeOffset; }

  int16_t timesRead() const { return loadInt16(timesReadOffset); }
  int16_t destNode() const { return loadInt16(destNodeOffset); }
  int16_t origNode() const { return loadInt16(origNodeOffset); }
  int16_t cost() const { return loadInt16(costOffset); }
  int16_t origNet() const { return loadInt16(origNetOffset); }
  int16_t destNet() const { return loadInt16(destNetOffset); }
  int16_t destZone() const { return loadInt16(destZoneOffset); }
  int16_t origZone() const { return loadInt16(origZoneOffset); }
  int16_t destPoint() const { return loadInt16(destPointOffset); }
  int16_t origPoint() const { return loadInt16(origPointOffset); }
  int16_t replyTo() const { return loadInt16(replyToOffset); }
  int16_t attribute() const { return loadInt16(attributeOffset); }
  int16_t nextReply() const { return loadInt16(nextReplyOffset); }
  bool hasAttribute(uint16_t bit) const { return (static_cast<uint16_t>(attribute()) & bit) != 0; }

  void setTimesRead(int16_t value) { storeInt16(timesReadOffset, value); }
  void setDestNode(int16_t value) { storeInt16(destNodeOffset, value); }
  void setOrigNode(int16_t value) { storeInt16(origNodeOffset, value); }
  void setCost(int16_t value) { storeInt16(costOffset, value); }
  void setOrigNet(int16_t value) { storeInt16(origNetOffset, value); }
  void setDestNet(int16_t value) { storeInt16(destNetOffset, value); }
  void setDestZone(int16_t value) { storeInt16(destZoneOffset, value); }
  void setOrigZone(int16_t value) { storeInt16(origZoneOffset, value); }
  void setDestPoint(int16_t value) { storeInt16(destPointOffset, value); }
  void setOrigPoint(int16_t value) { storeInt16(origPointOffset, value); }
  void setReplyTo(int16_t value) { storeInt16(replyToOffset, value); }
  void setAttribute(int16_t value) { storeInt16(attributeOffset, value); }
  void setNextReply(int16_t value) { storeInt16(nextReplyOffset, value); }
};

static_assert(sizeof(StoredMsgHeader) == storedMsgHeaderSize, "the header is its 190 bytes and nothing else");
