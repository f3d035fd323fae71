// The configuration reader on any HARLOW.CFG: it either fills RunConfig
// within its limits or reports one fatal error (thrown here, as in the
// tests); it never reads or writes past its buffers.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/fatal_error.h"
#include "config/run_config.h"
#include "fuzz_check.h"
#include "sharedio/shared_io.h"
#include "test_support.h"

namespace {

std::filesystem::path scratchDirectory;

// Runs at process exit, where an escaping exception would terminate the program; the error_code
// overload makes remove_all report failures without throwing them.
void removeScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory, ignored);
}

// One private directory per process, the current directory from then on.
void enterScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "harlow-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real directory name afterwards.
  if (!mkdtemp(pattern.data())) std::abort();
  scratchDirectory = pattern;
  std::filesystem::current_path(scratchDirectory);
  // scratchDirectory was constructed before this registration, so at exit the routine runs before
  // the path is destroyed.
  std::atexit(removeScratchDirectory);
  FatalErrorHook = testing_support::throwingFatalHandler;
  retryPolicy() = RetryPolicy{1, 0};
}

bool hasLowerCase(const std::string& text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// The empty check must come first, since front and back of an empty string are undefined.
bool trimmed(const std::string& text) { return !text.empty() && text.front() != ' ' && text.back() != ' '; }

void checkConfig(const RunConfig& config) {
  FUZZ_CHECK(trimmed(config.mainDirectory) && config.mainDirectory.size() <= maxValueLength);
  FUZZ_CHECK(trimmed(config.addressText) && config.addressText.size() <= maxValueLength);
  FUZZ_CHECK(trimmed(config.tagline) && config.tagline.size() <= maxValueLength);
  // Unlike the three values above, this one may be empty.
  FUZZ_CHECK(config.fakeAddressText.size() <= maxValueLength);
  FUZZ_CHECK(config.akaTexts.size() <= static_cast<size_t>(maxAkas));
  FUZZ_CHECK(config.links.size() <= static_cast<size_t>(maxLinks));
  for (const AreaLink& link : config.links) {
    FUZZ_CHECK(trimmed(link.directory) && link.directory.size() <= maxDirectoryLength);
    FUZZ_CHECK(!hasLowerCase(link.directory));
    // An implication: a link via the fake address must also have highAscii set.
    FUZZ_CHECK(!link.viaFakeAddress || link.highAscii);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static's initialiser runs once, on the first input; later inputs reuse the same directory.
  static bool ready = (enterScratchDirectory(), true);
  (void)ready;
  // Opening with "wb" truncates, so a short input keeps no tail of a longer one before it.
  FILE* file = std::fopen("HARLOW.CFG", "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  // Closing pushes the buffered bytes out before the reader opens the file.
  std::fclose(file);

  RunConfig config;
  try {
    config = loadConfiguration();
  } catch (const testing_support::FatalCaught&) {
    // A fatal error is a valid outcome; any other exception escapes and counts as a crash.
    return 0;
  }
  checkConfig(config);
  return 0;
}
