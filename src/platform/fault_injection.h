// A test hook for exact crash points. With HARLOW_FAULT_AFTER_WRITES=k in
// its environment the process kills itself with SIGKILL right after its
// k-th file change (a write, a create, a publication, a removal), so a crash
// test can stop a run between any two steps of the export's protocol or of
// a posting, which kills timed from outside only hit by chance. Unset, the
// count costs one comparison per change.
#pragma once

namespace platform {

// Called by the platform after every call that changed a file or a name.
void noteFileChange();

}  // namespace platform
