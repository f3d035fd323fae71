// reset.exe: brings HARLOW.HGH in the current directory into line with the
// Velmor conference setup named by VELMOR= in HARLOW.CFG. Silent when there
// was nothing to do, one line when it changed the file; a message and exit
// code 1 when it could not do its work.
#include <cstdio>

#include "base/fatal_error.h"
#include "bbsdata/high_pointer_reset.h"
#include "config/run_config.h"
#include "tool_fatal_handler.h"

namespace {

const char* entries(int32_t count) { return count == 1 ? "entry" : "entries"; }

}  // namespace

int main() {
  setToolName("reset.exe");
  FatalErrorHook = toolFatalHandler;
  loadConfiguration();
  HighPointerReset reset = bringHighPointersInLine();
  if (reset.changed)
    std::printf("HARLOW.HGH: %d %s -> %d %s\n", reset.entriesBefore, entries(reset.entriesBefore), reset.entriesAfter,
                entries(reset.entriesAfter));
  return 0;
}
