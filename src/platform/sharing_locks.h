// DOS sharing modes and byte-range locks on Linux.
//
// DOS enforced two things this program relies on: a sharing mode given at
// open time (deny-write: nobody else may have the file open for writing
// while I have it; and I may not open it while anyone has it open), and
// region locks taken with function 5Ch that fail at once when another
// process holds any byte of the region. Linux has neither as such, so both
// are built on open-file-description locks (F_OFD_SETLK / F_OFD_GETLK):
//
// - Classic POSIX record locks (F_SETLK) are broken by design for this use:
//   they belong to the process, so any close() of any descriptor of the file
//   drops all of them, and two opens inside one process never conflict. OFD
//   locks belong to the open file description, which is exactly DOS's
//   handle semantics, and they conflict between two opens of one process too.
// - flock() is not used: on NFS it is emulated with whole-file record locks,
//   which would collide with the region locks below.
// - The sharing mode is two marker bytes far above any data offset (from
//   2^62), where no region lock of a record or text ever reaches. Every open
//   marks the "open" byte with a shared lock; a deny-write open also marks the
//   "deny-write" byte. Each opener marks first and then tests the other
//   byte for a lock of another open, so of two racing openers at least one
//   sees the other. Since every open in this program is for reading and
//   writing, deny-write conflicts with any other open either way. A
//   read-only open (a stored message) marks the same way: a deny-write
//   opener elsewhere still sees it. Its transfers take read locks (a
//   descriptor opened for reading cannot take a write lock), which still
//   fail while another open writes under its lock.
// - All of this is advisory: DOS refused the I/O of a program that ignored
//   the locks, Linux does not. Every program on the BBS that touches these
//   files has to use the same scheme (our tools do).
#pragma once

#include <cstdint>

#include "platform/system.h"

namespace platform {

constexpr int64_t openMarkerByte = int64_t{1} << 62;
constexpr int64_t denyWriteMarkerByte = openMarkerByte + 1;
// One run at a time: a run holds an exclusive lock on this byte of
// HARLOW.CFG for its whole life. It lies beyond any data and apart from the
// two marks, so it meets neither a record lock nor a sharing mode.
constexpr int64_t runLockByte = openMarkerByte + 16;

// Marks the descriptor's open with its sharing mode; false when another open
// conflicts (the caller closes the descriptor, which drops the marks).
bool markSharing(int fd, ShareMode share);

bool lockRegion(int fd, int64_t offset, int64_t length);
// A shared lock, for a descriptor opened only for reading: it fails while
// another open holds a (write) lock on any byte of the region.
bool lockRegionForReading(int fd, int64_t offset, int64_t length);
// The same lock with the reason when it is refused (EAGAIN: another open holds it).
bool lockRegion(int fd, int64_t offset, int64_t length, int& error);
void unlockRegion(int fd, int64_t offset, int64_t length);

// Whether the kernel supports OFD locks here.
bool ofdLocksSupported();

}  // namespace platform
