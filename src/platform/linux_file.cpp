/*
 * Implements a file stream directly on a descriptor, with the position kept in the object and
 * passed to each pread and pwrite; the kernel's own file offset is never used. Reads, writes and
 * lines advance that position only by what was really transferred or consumed. Each object
 * registers itself in a process-wide set, through which the exit routine can close every
 * descriptor while the objects live on.
 */
#include "platform/linux_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/sharing_locks.h"

namespace platform {
namespace {

std::set<LinuxFile*>& liveFiles() {
  static std::set<LinuxFile*>* files = new std::set<LinuxFile*>;  // outlives static destruction
  return *files;
}

constexpr char ctrlZ = 0x1A;

}  // namespace

LinuxFile::LinuxFile(int fd, bool textMode, bool readOnly) : fd_(fd), textMode_(textMode), readOnly_(readOnly) { liveFiles().insert(this); }

LinuxFile::~LinuxFile() {
  closeDescriptor();
  liveFiles().erase(this);
}

void LinuxFile::closeDescriptor() {
  if (fd_ >= 0) close(fd_);
  // The -1 makes a second call harmless: after closeAllLinuxFiles the destructor comes here again,
  // and must not close a number the kernel may have given to another file.
  fd_ = -1;
}

bool LinuxFile::seek(int64_t offset, SeekFrom from) {
  if (fd_ < 0) return false;
  int64_t base = 0;
  if (from == SeekFrom::Current) {
    base = position_;
  } else if (from == SeekFrom::End) {
    struct stat info;
    if (fstat(fd_, &info) != 0) return false;
    base = info.st_size;
  }
  // A position before the start is refused and the old one kept; one past the end is accepted.
  if (base + offset < 0) return false;
  position_ = base + offset;
  return true;
}

int64_t LinuxFile::tell() { return fd_ < 0 ? -1 : position_; }

size_t LinuxFile::read(void* buffer, size_t itemSize, size_t itemCount) {
  if (fd_ < 0 || itemSize == 0 || itemCount == 0) return 0;
  size_t wanted = itemSize * itemCount;
  size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < wanted) {
    ssize_t got = pread(fd_, bytes + done, wanted - done, position_ + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  position_ += static_cast<int64_t>(done);
  // Only whole items are counted, yet the position moves by bytes: 10 bytes read as items of 4
  // return 2 and advance 10.
  return done / itemSize;
}

size_t LinuxFile::write(const void* buffer, size_t itemSize, size_t itemCount) {
  if (fd_ < 0 || itemSize == 0 || itemCount == 0) return 0;
  size_t wanted = itemSize * itemCount;
  if (writeFaultsArmed()) {
    struct stat info;
    // At position 90 of a 100-byte file, 20 bytes reach 110 and grow it; 10 bytes do not. If the
    // size cannot be read, the write counts as growing.
    bool grows = fstat(fd_, &info) != 0 || position_ + static_cast<int64_t>(wanted) > info.st_size;
    if (int error = injectedWriteError(grows)) {
      errno = error;
      // Leaves before any pwrite, so the file and the position stay as they were.
      return 0;
    }
  }
  size_t done = 0;
  auto* bytes = static_cast<const char*>(buffer);
  while (done < wanted) {
    ssize_t put = pwrite(fd_, bytes + done, wanted - done, position_ + static_cast<int64_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  position_ += static_cast<int64_t>(done);
  // Counted once per call, however many pwrite calls the loop needed.
  noteFileChange();
  return done / itemSize;
}

char* LinuxFile::readLine(char* buffer, int capacity) {
  if (fd_ < 0 || capacity < 1) return nullptr;
  // Each output character takes at most two input bytes (CR LF), plus one
  // byte of look-ahead after a CR.
  std::vector<char> chunk(static_cast<size_t>(capacity) * 2 + 2);
  ssize_t got;
  do {
    got = pread(fd_, chunk.data(), chunk.size(), position_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return nullptr;
  size_t available = static_cast<size_t>(got);
  size_t in = 0;
  int out = 0;
  while (out < capacity - 1 && in < available) {
    char c = chunk[in];
    // The Ctrl-Z is not consumed: the position stays on it, so the next call stops at once and
    // returns nullptr.
    if (textMode_ && c == ctrlZ) break;  // Ctrl-Z ends a DOS text
    if (textMode_ && c == '\r' && in + 1 < available && chunk[in + 1] == '\n') {
      buffer[out++] = '\n';
      in += 2;
      break;
    }
    buffer[out++] = c;
    ++in;
    if (c == '\n') break;
  }
  // Reached with nothing stored when a text stands at Ctrl-Z, or when a capacity of 1 leaves room
  // only for the terminator.
  if (out == 0) return nullptr;
  buffer[out] = '\0';
  // Moves by the bytes consumed, not by those fetched; the rest of the chunk is read again next
  // time. In text mode "AB" CR LF stores three characters but advances four.
  position_ += static_cast<int64_t>(in);
  return buffer;
}

bool LinuxFile::flush() { return fd_ >= 0; }  // nothing is held back in memory

bool LinuxFile::tryLock(int64_t offset, int64_t length) {
  return fd_ >= 0 && (readOnly_ ? lockRegionForReading(fd_, offset, length) : lockRegion(fd_, offset, length));
}

void LinuxFile::unlock(int64_t offset, int64_t length) {
  if (fd_ >= 0) unlockRegion(fd_, offset, length);
}

// The position is left alone, so after shortening it may lie past the new end.
bool LinuxFile::truncate(int64_t length) {
  bool done = fd_ >= 0 && ftruncate(fd_, length) == 0;
  noteFileChange();
  return done;
}

bool LinuxFile::syncData() { return fd_ >= 0 && fdatasync(fd_) == 0; }

// Only a hint: a failure here shows in the syncData that follows.
void LinuxFile::startWriteback() {
  if (fd_ >= 0) sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

FileFacts LinuxFile::facts() {
  FileFacts facts;
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) return facts;
  facts.ok = true;
  facts.size = info.st_size;
  facts.modifiedNanoseconds = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  facts.links = static_cast<int64_t>(info.st_nlink);
  return facts;
}

void closeAllLinuxFiles() {
  // Closing does not alter the set, so the loop stays valid; each object leaves it only in its
  // destructor.
  for (LinuxFile* file : liveFiles()) file->closeDescriptor();
}

}  // namespace platform
