// The Velmor records that the passes share. Each is the record's bytes with
// accessors at the field offsets; prepareForWrite() clears the flag bits the
// record does not use and zeroes its reserved tail, and leaves every other
// byte as read, which is what Velmor expects of every program writing a
// record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/record_bytes.h"

// MWORK\MCONF.DAT, record n for conference n.
class ConferenceRecord : public RecordBytes<1024> {
 public:
  static constexpr size_t confNameOffset = 0, confNameWidth = 47;
  static constexpr size_t highestMsgNumberOffset = 47;
  static constexpr size_t confFlagsOffset = 53;
  static constexpr size_t reservedOffset = 63;
  static constexpr int networkBit = 0, netmailBit = 2;

  std::string confName() const { return loadText(confNameOffset, confNameWidth); }
  void setConfName(std::string_view name) { storeText(confNameOffset, confNameWidth, name); }
  int32_t highestMsgNumber() const { return loadInt32(highestMsgNumberOffset); }
  void setHighestMsgNumber(int32_t number) { storeInt32(highestMsgNumberOffset, number); }
  int networkFlag() const { return testBit(confFlagsOffset, networkBit); }
  int netmailFlag() const { return testBit(confFlagsOffset, netmailBit); }
  void setConfFlag(int bit, int value) { setBit(confFlagsOffset, bit, value); }

  // Bits 0 to 7 of confFlags (byte 53) are kept, including those nobody here
  // interprets; bits 8 to 79 belong to no one and go out as 0.
  void prepareForWrite() {
    clearBits(confFlagsOffset, 8, 79);
    zeroFrom(reservedOffset);
  }
};

// MWORK\M%04d.HDR, one record per message in ascending message number.
class MessageHeaderRecord : public RecordBytes<1024> {
 public:
  static constexpr size_t nameWidth = 61;
  static constexpr size_t fromNameOffset = 0, toNameOffset = 61, subjectTextOffset = 122;
  static constexpr size_t auxTextOffset = 183, auxTextWidth = 81;
  static constexpr size_t dateTextOffset = 264, dateTextWidth = 15;
  static constexpr size_t fromZoneOffset = 279, fromNetOffset = 281, fromNodeOffset = 283, fromPointOffset = 285;
  static constexpr size_t toZoneOffset = 287, toNetOffset = 289, toNodeOffset = 291, toPointOffset = 293;
  static constexpr size_t textOffsetOffset = 295, textLengthOffset = 299, msgNumberOffset = 303;
  static constexpr size_t auxNumberOffset = 307, fromHashOffset = 311, toHashOffset = 315;
  static constexpr size_t statusBitsOffset = 319;
  static constexpr size_t reservedOffset = 329;
  static constexpr int networkBit = 0, privateBit = 2, noExportBit = 3, crashBit = 7;

  std::string fromName() const { return loadText(fromNameOffset, nameWidth); }
  std::string toName() const { return loadText(toNameOffset, nameWidth); }
  std::string subjectText() const { return loadText(subjectTextOffset, nameWidth); }
  std::string auxText() const { return loadText(auxTextOffset, auxTextWidth); }
  std::string dateText() const { return loadText(dateTextOffset, dateTextWidth); }
  void setFromName(std::string_view text) { storeText(fromNameOffset, nameWidth, text); }
  void setToName(std::string_view text) { storeText(toNameOffset, nameWidth, text); }
  void setSubjectText(std::string_view text) { storeText(subjectTextOffset, nameWidth, text); }
  void setAuxText(std::string_view text) { storeText(auxTextOffset, auxTextWidth, text); }
  void setDateText(std::string_view text) { storeText(dateTextOffset, dateTextWidth, text); }
  // For filling the date in place: dateTextWidth bytes, the last kept for the NUL.
  char* dateTextField() { return textAddress(dateTextOffset); }

  int16_t fromZone() const { return loadInt16(fromZoneOffset); }
  int16_t fromNet() const { return loadInt16(fromNetOffset); }
  int16_t fromNode() const { return loadInt16(fromNodeOffset); }
  int16_t fromPoint() const { return loadInt16(fromPointOffset); }
  int16_t toZone() const { return loadInt16(toZoneOffset); }
  int16_t toNet() const { return loadInt16(toNetOffset); }
  int16_t toNode() const { return loadInt16(toNodeOffset); }
  int16_t toPoint() const { return loadInt16(toPointOffset); }
  void setFromZone(int16_t value) { storeInt16(fromZoneOffset, value); }
  void setFromNet(int16_t value) { storeInt16(fromNetOffset, value); }
  void setFromNode(int16_t value) { storeInt16(fromNodeOffset, value); }
  void setFromPoint(int16_t value) { storeInt16(fromPointOffset, value); }
  void setToZone(int16_t value) { storeInt16(toZoneOffset, value); }
  void setToNet(int16_t value) { storeInt16(toNetOffset, value); }
  void setToNode(int16_t value) { storeInt16(toNodeOffset, value); }
  void setToPoint(int16_t value) { storeInt16(toPointOffset, value); }

  int32_t textOffset() const { return loadInt32(textOffsetOffset); }
  int32_t textLength() const { return loadInt32(textLengthOffset); }
  int32_t msgNumber() const { return loadInt32(msgNumberOffset); }
  int32_t auxNumber() const { return loadInt32(auxNumberOffset); }
  int32_t fromHash() const { return loadInt32(fromHashOffset); }
  int32_t toHash() const { return loadInt32(toHashOffset); }
  void setTextOffset(int32_t value) { storeInt32(textOffsetOffset, value); }
  void setTextLength(int32_t value) { storeInt32(textLengthOffset, value); }
  void setMsgNumber(int32_t value) { storeInt32(msgNumberOffset, value); }
  void setAuxNumber(int32_t value) { storeInt32(auxNumberOffset, value); }
  void setFromHash(int32_t value) { storeInt32(fromHashOffset, value); }
  void setToHash(int32_t value) { storeInt32(toHashOffset, value); }

  // Bits 0 to 79 of statusBits; a non-zero value sets.
  int statusBit(int bit) const { return testBit(statusBitsOffset, bit); }
  void setStatusBit(int bit, int value) { setBit(statusBitsOffset, bit, value); }

  // Byte 319 (bits 0 to 7) goes out as set in the buffer; bits 8 to 79
  // (bytes 320 to 328) and the reserved tail go out as 0.
  void prepareForWrite() {
    clearBits(statusBitsOffset, 8, 79);
    zeroFrom(reservedOffset);
  }
};

// SYSDAT1.DAT, record 1.
class SystemRecord : public RecordBytes<4096> {
 public:
  static constexpr size_t sysopNameOffset = 122, sysopNameWidth = 61;
  static constexpr size_t postedCountOffset = 1431;
  static constexpr size_t systemFlagsOffset = 1461;
  static constexpr size_t reservedOffset = 1471;

  std::string sysopName() const { return loadText(sysopNameOffset, sysopNameWidth); }
  void setSysopName(std::string_view name) { storeText(sysopNameOffset, sysopNameWidth, name); }
  int16_t postedCount() const { return loadInt16(postedCountOffset); }
  void setPostedCount(int16_t count) { storeInt16(postedCountOffset, count); }

  void prepareForWrite() {
    clearBits(systemFlagsOffset, 19, 79);
    zeroFrom(reservedOffset);
  }
};

// MWORK\USERS.DAT, record u for user number u.
class UserRecord : public RecordBytes<1024> {
 public:
  static constexpr size_t messagesPostedOffset = 448;
  static constexpr size_t userFlagsOffset = 458;
  static constexpr size_t reservedOffset = 468;

  int32_t messagesPosted() const { return loadInt32(messagesPostedOffset); }
  void setMessagesPosted(int32_t count) { storeInt32(messagesPostedOffset, count); }

  void prepareForWrite() {
    clearBits(userFlagsOffset, 10, 79);
    zeroFrom(reservedOffset);
  }
};

// MWORK\USERS.IDX and MWORK\ALIAS.IDX: open-addressing hash tables whose
// slots are records 1 to userIndexSlots. The run only reads them.
class UserIndexRecord : public RecordBytes<65> {
 public:
  static constexpr size_t indexNameOffset = 0, indexNameWidth = 61;
  static constexpr size_t userNumberOffset = 61;

  std::string indexName() const { return loadText(indexNameOffset, indexNameWidth); }
  bool isFree() const { return bytes[indexNameOffset] == 0; }
  int16_t userNumber() const { return loadInt16(userNumberOffset); }
};
constexpr int32_t userIndexSlots = 65521;

// MWORK\USERS.SPM, one record per user and conference.
class UserConferenceRecord : public RecordBytes<13> {
 public:
  static constexpr size_t waitingCountOffset = 8;
  static constexpr size_t userConfFlagsOffset = 12;

  int16_t waitingCount() const { return loadInt16(waitingCountOffset); }
  void setWaitingCount(int16_t count) { storeInt16(waitingCountOffset, count); }

  void prepareForWrite() { clearBits(userConfFlagsOffset, 2, 7); }
};
