/*
 * Turns each sharing or region request into fcntl calls on open-file-description locks, which fail
 * at once instead of waiting. Sharing marks are placed and then probed, while region calls lock
 * the caller's range directly. No state is kept here: the kernel ties the locks to the open
 * itself.
 */
#include "platform/sharing_locks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

struct flock lockRequest(short type, int64_t offset, int64_t length) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = offset;
  // A length of 0 would mean "to the end of the file, however far it grows".
  request.l_len = length;
  request.l_pid = 0;  // must be 0 for OFD locks
  return request;
}

bool setLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock request = lockRequest(type, offset, length);
  return fcntl(fd, F_OFD_SETLK, &request) == 0;
}

// True when another open holds a lock on the byte.
bool lockedByOther(int fd, int64_t offset) {
  // Probing as a writer makes even a shared mark count as a conflict; this open's own locks never
  // do.
  struct flock request = lockRequest(F_WRLCK, offset, 1);
  if (fcntl(fd, F_OFD_GETLK, &request) != 0) return true;  // cannot tell: assume the worst
  return request.l_type != F_UNLCK;
}

}  // namespace

bool markSharing(int fd, ShareMode share) {
  if (!setLock(fd, F_RDLCK, openMarkerByte, 1)) return false;
  if (share == ShareMode::DenyWrite) {
    if (!setLock(fd, F_RDLCK, denyWriteMarkerByte, 1)) return false;
    if (lockedByOther(fd, openMarkerByte)) return false;
  }
  return !lockedByOther(fd, denyWriteMarkerByte);
}

bool lockRegion(int fd, int64_t offset, int64_t length) { return setLock(fd, F_WRLCK, offset, length); }

bool lockRegionForReading(int fd, int64_t offset, int64_t length) { return setLock(fd, F_RDLCK, offset, length); }

bool lockRegion(int fd, int64_t offset, int64_t length, int& error) {
  if (setLock(fd, F_WRLCK, offset, length)) return true;
  // Read at once, before another call can overwrite errno.
  error = errno;
  return false;
}

void unlockRegion(int fd, int64_t offset, int64_t length) { setLock(fd, F_UNLCK, offset, length); }

bool ofdLocksSupported() {
  std::string pattern = "/tmp/harlow-ofd-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  // The open descriptor keeps the nameless file alive until close.
  unlink(pattern.c_str());
  struct flock request = lockRequest(F_WRLCK, 0, 1);
  bool supported = fcntl(fd, F_OFD_GETLK, &request) == 0;
  close(fd);
  return supported;
}

}  // namespace platform
