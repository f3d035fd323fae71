// Test hooks for exact fault points, read from the environment once.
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
// Unset, each costs one comparison per change.
#pragma once

namespace platform {

// Called by the platform after every call that changed a file or a name.
void noteFileChange();

// Whether write faults are asked for at all (so that the caller only works
// out `grows` when they are).
bool writeFaultsArmed();
// Counts one write; the errno it must fail with, or 0. grows: the write
// would make the file longer.
int injectedWriteError(bool grows);

}  // namespace platform
