#include "platform/process_info.h"

#include <unistd.h>

#include <cerrno>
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

uint32_t effectiveUser() { return static_cast<uint32_t>(geteuid()); }
uint32_t effectiveGroup() { return static_cast<uint32_t>(getegid()); }

int changeDirectory(const std::string& hostPath) { return chdir(hostPath.c_str()) == 0 ? 0 : errno; }

std::string hostPathOf(const std::string& dosPath) { return resolveDosPath(dosPath).path; }

}  // namespace platform
