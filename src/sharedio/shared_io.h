// Shared, locked file access: every file of the program is opened here with
// a sharing mode, and every transfer is covered by a byte-range lock of
// exactly its bytes for its duration. Conflicts with other programs are
// waited out, one pause per failed attempt; this layer reports nothing
// itself, its callers decide what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system.h"

using Stream = platform::File;
using platform::ShareMode;

// How long conflicts are waited out: the policy of the system in force.
using platform::RetryPolicy;
inline RetryPolicy& retryPolicy() { return platform::os().retryPolicy; }

// Whether locks are taken: the system in force's setting, false until
// detectFileSharing finds the service.
inline bool& sharingActive() { return platform::os().sharingActive; }
void detectFileSharing();

// Composed paths live in 81-byte buffers: at most this many characters.
constexpr size_t maxPathLength = 80;

// directory + "\" (unless it already ends in one) + name; an empty directory
// also gets the backslash. Copied as text, never used as a format.
std::string buildDataPath(const std::string& directory, const std::string& name);

// An open stream and its owner: the file is closed (its locks and sharing
// marks dropped) when the handle is destroyed or reset. After closeAllFiles
// a handle still deletes its stream, whose descriptor is already closed and
// is not closed again, so a handle that outlives the exit routine (one in
// static storage) never closes a descriptor the process has reused.
// Functions that only use a stream take a plain Stream*.
using StreamHandle = std::unique_ptr<Stream>;

// Empty when every attempt failed or at once when the file or its directory
// is missing; *missing (when given) tells the two apart.
[[nodiscard]] StreamHandle openShared(const std::string& path, const char* mode, ShareMode share, bool* missing = nullptr);
// The same, telling the caller why there is no stream. Only Busy (a sharing
// conflict) is waited out over every attempt; Missing, Exists (an exclusive
// "w+bx" create of a name that is taken), Denied and Failed end the attempts
// at once.
[[nodiscard]] StreamHandle openShared(const std::string& path, const char* mode, ShareMode share, platform::OpenStatus* status);
// The same with all the system told of the last attempt: the error number
// and, for NotRegular, what the name is.
struct OpenFailure {
  platform::OpenStatus status = platform::OpenStatus::Failed;
  int error = 0;
  platform::FileKind kind = platform::FileKind::Regular;
};
[[nodiscard]] StreamHandle openShared(const std::string& path, const char* mode, ShareMode share, OpenFailure* failure);

// Opens for update, creating the file empty only when it is missing: "w+b"
// empties an existing file, so a file that is merely busy must never get it.
// Empty when neither worked; the caller names the fault.
[[nodiscard]] StreamHandle openOrCreateShared(const std::string& path, ShareMode share,
                                             OpenFailure* failure = nullptr);

// The byte-range lock of [offset, offset + length) taken within the retry
// policy, one pause per failed attempt; true when held, or when no lock is
// needed (sharing inactive, or nothing to cover). unlockRegion releases what
// lockRegion took.
[[nodiscard]] bool lockRegion(Stream* stream, int64_t offset, int64_t length);
void unlockRegion(Stream* stream, int64_t offset, int64_t length);

[[nodiscard]] size_t lockedRead(void* buffer, size_t itemSize, size_t itemCount, Stream* stream);
[[nodiscard]] size_t lockedWrite(const void* buffer, size_t itemSize, size_t itemCount, Stream* stream);
[[nodiscard]] char* lockedReadLine(char* buffer, int capacity, Stream* stream);

// Writes each piece at its own offset, in the order given, under one lock of
// the range from the first byte of any piece to the last: two small writes
// far apart cost one lock and one unlock. False when the lock never came
// (nothing written) or a write fell short.
struct WritePiece {
  int64_t offset;
  const void* bytes;
  size_t length;
};
[[nodiscard]] bool lockedWritePieces(const WritePiece* pieces, size_t count, Stream* stream);

// Cuts the file back to length while holding a lock on the bytes that go,
// so that no node is in the middle of a transfer of them. False when the
// lock never came or the cut failed; a file no longer than length is left
// as it is.
[[nodiscard]] bool lockedTruncate(Stream* stream, int64_t length);

// Length of the file; the stream position is left where it was.
[[nodiscard]] int32_t fileLength(Stream* stream);

// The exit routine that closes every file stream of the process.
void closeAllFiles();
