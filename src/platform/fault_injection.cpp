/*
 * Counts file changes and writes in two separate process-wide counters and triggers the requested
 * fault when one reaches its number; the settings are kept in function statics after their first
 * use.
 */
#include "platform/fault_injection.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

long environmentNumber(const char* name) {
  const char* given = std::getenv(name);
  return given ? std::strtol(given, nullptr, 10) : 0L;
}

long faultAfter() {
  static const long after = environmentNumber("HARLOW_FAULT_AFTER_WRITES");
  return after;
}

long failingWrite() {
  static const long k = environmentNumber("HARLOW_FAIL_WRITE");
  return k;
}

int failingError() {
  static const int error = [] {
    const char* given = std::getenv("HARLOW_FAIL_ERRNO");
    return given && std::strcmp(given, "EIO") == 0 ? EIO : ENOSPC;
  }();
  return error;
}

long changes = 0;
long writes = 0;

}  // namespace

void noteFileChange() {
  if (faultAfter() <= 0) return;
  // SIGKILL cannot be caught, so no destructor or exit routine tidies up.
  if (++changes == faultAfter()) kill(getpid(), SIGKILL);
}

bool writeFaultsArmed() { return failingWrite() > 0; }

int injectedWriteError(bool grows) {
  if (failingWrite() <= 0) return 0;
  ++writes;
  if (writes == failingWrite()) return failingError();
  // With k=3 and ENOSPC, write 3 fails whatever it does; from write 4 on, only growing ones fail.
  if (writes > failingWrite() && failingError() == ENOSPC && grows) return ENOSPC;
  return 0;
}

}  // namespace platform
