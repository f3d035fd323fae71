#include "platform/fault_injection.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

long numberOf(const std::optional<std::string>& given) { return given ? std::strtol(given->c_str(), nullptr, 10) : 0L; }

}  // namespace

FaultInjection::FaultInjection(const std::optional<std::string>& faultAfterWrites,
                               const std::optional<std::string>& failWrite, const std::optional<std::string>& failErrno)
    : faultAfter_(numberOf(faultAfterWrites)),
      failingWrite_(numberOf(failWrite)),
      failingError_(failErrno && *failErrno == "EIO" ? EIO : ENOSPC) {}

void FaultInjection::noteFileChange() {
  if (faultAfter_ <= 0) return;
  if (++changes_ == faultAfter_) kill(getpid(), SIGKILL);
}

int FaultInjection::injectedWriteError(bool grows) {
  if (failingWrite_ <= 0) return 0;
  ++writes_;
  if (writes_ == failingWrite_) return failingError_;
  if (writes_ > failingWrite_ && failingError_ == ENOSPC && grows) return ENOSPC;
  return 0;
}

}  // namespace platform
