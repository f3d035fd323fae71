// The MSGID serials, kept in MSGID.DAT in the Harlow directory so that they
// stay unique for this address over years of runs, kills and power cuts,
// and so that a message exported again after a crash carries the MSGID of
// its first copy (the network's dupe checks then catch the second).
//
// MSGID.DAT, little-endian, 16-byte records:
//   bytes 0-15:  bytes 0-3 the next serial not yet reserved; 4-15 zero
//   conference n (from 1) owns the 32 records from byte 512 n, one for each
//   of its last 32 exported messages, in no order: bytes 0-1 the conference
//   number (0: unused), 2-3 zero, 4-7 the Velmor message number, 8-11 its
//   serial, 12-15 a fingerprint of the message (its header fields)
//
// Serials are handed out in blocks: the next serial on disk is moved a block
// ahead, and synced to the disk, before any serial of the block is used, so
// neither a crash nor a power cut ever hands a serial out twice; a crash only
// leaves the rest of a block unused. A new block starts at the clock
// (seconds since 1970) when that is further on, so the serials follow the
// time and a file that is lost and created afresh starts above every serial
// sent before (unless more than one message a second went out on average
// since the block was reserved).
//
// A message that goes out again after a crash (the cases are told once, at
// the top of export_pass.cpp) is one of the last 32 its conference
// exported; it finds its number and fingerprint among the records and gets
// the same serial. A new message takes the record with the oldest serial,
// so the 32 records are the last 32 messages whatever their numbers.
#pragma once

#include <cstdint>
#include <memory>

// Serials reserved on disk at a time.
constexpr uint32_t msgidBlockSize = 16;
// Messages remembered per conference.
constexpr int32_t msgidRecordsPerConference = 32;

// MSGID.DAT while one export pass works: opened on first use, closed when
// the pass ends (the object goes out of scope, or close), after which the
// next reservation opens it again and starts a new block (the rest of the
// old one is never used).
class MsgidSerials {
 public:
  MsgidSerials();
  ~MsgidSerials();
  MsgidSerials(const MsgidSerials&) = delete;
  MsgidSerials& operator=(const MsgidSerials&) = delete;

  // The serial for the message about to be written, its record written to
  // MSGID.DAT before it returns (sync takes it to the disk itself). A file
  // that cannot be opened, read or written ends the run.
  uint32_t reserveSerial(int16_t conference, int32_t msgNumber, uint32_t fingerprint);
  // Before the messages written since the last call are published: their
  // records, and the block they came from, on the disk itself.
  void sync();
  void close();

  struct Open;  // the open file and the records read, kept in msgid_store.cpp

 private:
  std::unique_ptr<Open> open_;
};
