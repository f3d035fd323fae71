// Runs a built program of this project (harlow, reset.exe, ...) in a given
// directory the way cron would: no controlling terminal (a new session),
// standard input from /dev/null, standard output and standard error captured.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error
};

// `program` is a file name in the build directory; `extraPath` is put in
// front of PATH (for a reset.exe of the test's choice); `arguments` follow
// the program's name (harlow takes none; the tools do).
ProcessResult runBuiltProgram(const std::string& program, const std::filesystem::path& directory,
                              const std::string& extraPath = "", const std::vector<std::string>& arguments = {});

inline std::string builtProgram(const std::string& name) { return std::string(HARLOW_BUILD_DIR) + "/" + name; }

// A system account to run a program as an ordinary user (setpriv --reuid),
// made with useradd the first time; nothing without root or when it cannot
// be made.
struct TestUser {
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<TestUser> ordinaryUser(const std::string& name);

}  // namespace testing_support
