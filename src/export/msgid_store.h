// The MSGID serials, kept in MSGID.DAT in the Harlow directory so that they
// stay unique for this address over years of runs, kills and power cuts,
// and so that a message exported again after a crash carries the MSGID of
// its first copy (the network's dupe checks then catch the second).
//
// MSGID.DAT, little-endian, 16-byte records:
//   bytes 0-15:  bytes 0-3 the next serial not yet reserved; 4-15 zero
//   conference n (from 1) owns the 32 records from byte 512 n; the message
//   numbered m uses record m mod 32 of them: bytes 0-1 the conference number
//   (0: unused), 2-3 zero, 4-7 the Velmor message number, 8-11 its serial,
//   12-15 a fingerprint of the message (its header fields)
//
// Serials are handed out in blocks: the next serial on disk is moved a block
// ahead before any serial of the block is used, so a crash only leaves the
// rest of a block unused and never hands a serial out twice. A new block
// starts at the clock (seconds since 1970) when that is further on, so the
// serials follow the time and a file that is lost and created afresh starts
// above every serial sent before (unless more than one message a second went
// out on average since the block was reserved).
//
// A message that goes out again after a crash is one of the last the
// conference exported (the export publishes in batches of at most 32): it
// finds its number and fingerprint in its record and gets the same serial.
// The record is on disk before the message's file is written. Two messages
// of one batch whose numbers differ by a multiple of 32 share a record; the
// earlier one then gets a new serial if it has to go out again.
#pragma once

#include <cstdint>

// Serials reserved on disk at a time.
constexpr uint32_t msgidBlockSize = 16;
// Messages remembered per conference.
constexpr int32_t msgidRecordsPerConference = 32;

// The serial for the message about to be written; on disk before it returns.
// The file is opened on first use; a file that cannot be opened, read or
// written ends the run.
uint32_t reserveMsgidSerial(int16_t conference, int32_t msgNumber, uint32_t fingerprint);

// Closes the file at the end of each export pass; the next reservation opens
// it again and starts a new block (the rest of the old one is never used).
void closeMsgidStore();

// Seconds since 1970 for the seeding; tests put in a clock of their own
// (nullptr puts the host's back).
void setMsgidClock(int64_t (*clock)());
