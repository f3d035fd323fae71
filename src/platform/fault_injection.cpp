#include "platform/fault_injection.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

long faultAfter() {
  static const long after = [] {
    const char* given = std::getenv("HARLOW_FAULT_AFTER_WRITES");
    return given ? std::strtol(given, nullptr, 10) : 0L;
  }();
  return after;
}

long changes = 0;

}  // namespace

void noteFileChange() {
  if (faultAfter() <= 0) return;
  if (++changes == faultAfter()) kill(getpid(), SIGKILL);
}

}  // namespace platform
