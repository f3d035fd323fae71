// An open file on Linux: a descriptor and our own stream position. Every
// transfer is a pread/pwrite at that position straight to the kernel, so a
// write done under a region lock is in the file before the unlock and no
// read-ahead outlives a lock.
#pragma once

#include "platform/system.h"

namespace platform {

class LinuxFile : public File {
 public:
  // readOnly: transfers are covered by read locks, the kind a descriptor
  // opened for reading can take; they still exclude another's write lock.
  LinuxFile(int fd, bool textMode, bool readOnly = false);
  ~LinuxFile() override;

  bool seek(int64_t offset, SeekFrom from) override;
  int64_t tell() override;
  size_t read(void* buffer, size_t itemSize, size_t itemCount) override;
  size_t write(const void* buffer, size_t itemSize, size_t itemCount) override;
  char* readLine(char* buffer, int capacity) override;
  bool flush() override;
  bool tryLock(int64_t offset, int64_t length) override;
  void unlock(int64_t offset, int64_t length) override;
  bool truncate(int64_t length) override;
  bool syncData() override;
  void startWriteback() override;
  FileFacts facts() override;

  // Closes the descriptor; the object stays and every later call fails.
  void closeDescriptor();

 private:
  int fd_;
  bool textMode_;
  bool readOnly_;
  int64_t position_ = 0;
};

// Every LinuxFile alive, for the exit routine that closes them all.
void closeAllLinuxFiles();

}  // namespace platform
