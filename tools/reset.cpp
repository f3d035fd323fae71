// reset.exe: brings HARLOW.HGH in the current directory into line with the
// Velmor conference setup named by VELMOR= in HARLOW.CFG. Silent when there
// was nothing to do, one line when it changed the file; a message and exit
// code 1 when it could not do its work.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "bbsdata/high_pointer_reset.h"
#include "config/run_config.h"
#include "run/fatal_error.h"

namespace {

[[noreturn]] void resetFatalHandler(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("reset.exe: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

const char* entries(int32_t count) { return count == 1 ? "entry" : "entries"; }

}  // namespace

int main() {
  FatalErrorHook = resetFatalHandler;
  loadConfiguration();
  HighPointerReset reset = bringHighPointersInLine();
  if (reset.changed)
    std::printf("HARLOW.HGH: %d %s -> %d %s\n", reset.entriesBefore, entries(reset.entriesBefore), reset.entriesAfter,
                entries(reset.entriesAfter));
  return 0;
}
