// Shared helpers for the tests: a scratch directory that is the current
// directory for the test's lifetime, a fatal hook that throws instead of
// ending the process, short retries, the message a fatal error ends a call
// with, whole-file reads and writes, a tree's files by name, and a time
// zone set for a while.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "sharedio/shared_io.h"

namespace testing_support {

struct FatalCaught : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void throwingFatalHandler(const char* message) { throw FatalCaught(message); }

// While alive: fatal errors throw FatalCaught, retries of the system in
// force when it was made are 3 attempts of 1 ms (that system gets its own
// policy back, whichever is in force by then).
class CatchFatal {
 public:
  CatchFatal() : savedHook_(FatalErrorHook), system_(platform::os()), savedPolicy_(system_.retryPolicy) {
    FatalErrorHook = throwingFatalHandler;
    system_.retryPolicy = RetryPolicy{3, 1};
  }
  ~CatchFatal() {
    FatalErrorHook = savedHook_;
    system_.retryPolicy = savedPolicy_;
  }

 private:
  FatalHandler savedHook_;
  platform::System& system_;
  RetryPolicy savedPolicy_;
};

// What fatalMessageOf gives for a call that returns: no message a test
// expects, so the comparison fails and shows it.
inline const std::string noFatalError = "(no fatal error)";

// The message of the fatal error that ends the call (under CatchFatal), or
// noFatalError when it returns.
inline std::string fatalMessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FatalCaught& caught) {
    return caught.what();
  }
  return noFatalError;
}

// A fresh directory under the system temp dir, made the current directory;
// the old current directory comes back and the tree is removed at the end.
class TempDir {
 public:
  TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "harlow-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every regular file under root, by its path relative to root, with its
// bytes; leaveOut, given that path, keeps out what a comparison must not
// see (a log that tells the time, say).
inline std::map<std::string, std::string> filesUnder(
    const std::filesystem::path& root, const std::function<bool(const std::filesystem::path&)>& leaveOut = {}) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::filesystem::path name = entry.path().lexically_relative(root);
    if (entry.is_regular_file() && !(leaveOut && leaveOut(name))) files[name.string()] = readWholeFile(entry.path());
  }
  return files;
}

// Sets TZ for the process while it lives; the C library reads it afresh.
class ZoneSetting {
 public:
  explicit ZoneSetting(const char* zone) {
    const char* old = getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneSetting() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace testing_support
