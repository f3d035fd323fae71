// Test hooks for exact fault points, read from the environment when the
// Linux system is made.
//
// With HARLOW_FAULT_AFTER_WRITES=k the process kills itself with SIGKILL
// right after its k-th file change (a write, a create, a publication, a
// removal), so a crash test can stop a run between any two steps of the
// export's protocol or of a posting, which kills timed from outside only hit
// by chance.
//
// With HARLOW_FAIL_WRITE=k the k-th write of the process fails, with the
// error HARLOW_FAIL_ERRNO names: ENOSPC (the default) stands for a disk that
// is full from then on, so every later write that would make a file longer
// fails as well (writes inside a file's length, and shortening, still go
// through, as on a real full disk); EIO fails that one write alone. A test
// then reruns without the variable, with room, and compares the result.
//
// Unset, each costs one comparison per change. The run's log is no file
// change: its lines never count.
#pragma once

#include <optional>
#include <string>

namespace platform {

class FaultInjection {
 public:
  // The values of the three variables, as the environment has them.
  FaultInjection(const std::optional<std::string>& faultAfterWrites, const std::optional<std::string>& failWrite,
                 const std::optional<std::string>& failErrno);

  // Called by the platform after every call that changed a file or a name.
  void noteFileChange();
  // Whether write faults are asked for at all (so that the caller only
  // works out `grows` when they are).
  bool writeFaultsArmed() const { return failingWrite_ > 0; }
  // Counts one write; the errno it must fail with, or 0. grows: the write
  // would make the file longer.
  int injectedWriteError(bool grows);

 private:
  long faultAfter_;
  long failingWrite_;
  int failingError_;
  long changes_ = 0;
  long writes_ = 0;
};

}  // namespace platform
