#include "platform/process_info.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/dos_path.h"

namespace platform {

long processId() { return static_cast<long>(getpid()); }

std::string currentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::string programSearchPlaces() {
  const char* path = std::getenv("PATH");
  return currentDirectory() + ", then PATH (" + (path != nullptr ? path : "not set") + ")";
}

std::string hostPathOf(const std::string& dosPath) { return resolveDosPath(dosPath).path; }

}  // namespace platform
