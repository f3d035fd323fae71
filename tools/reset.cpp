// reset.exe: brings HARLOW.HGH in the current directory into line with the
// Velmor conference setup named by VELMOR= in HARLOW.CFG. Silent when there
// was nothing to do, one line when it changed the file; a message and exit
// code 1 when it could not do its work.
#include <cstdio>
#include <cstring>

#include "base/harlow_version.h"

#include "base/fatal_error.h"
#include "bbsdata/high_pointer_file.h"
#include "bbsdata/velmor_files.h"
#include "config/run_config.h"
#include "platform/recording_system.h"
#include "tool_fatal_handler.h"

namespace {

const char* entries(int32_t count) { return count == 1 ? "entry" : "entries"; }

// Harlow starts it with no arguments; any argument is a person asking.
int commandLine(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: reset.exe  (run by harlow; takes no arguments)\n"
        "\n"
        "Brings HARLOW.HGH in the current directory into line with the Velmor\n"
        "conferences (MWORK\\MCONF.DAT under VELMOR= of HARLOW.CFG): one entry per\n"
        "conference, entries already there kept, a new one at its conference's\n"
        "highest message number. Prints one line when it changed the file.\n"
        "Exit code 0, or 1 with a message when it cannot do its work.\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("reset.exe (Harlow v%s)\n", harlowVersion);
    return 0;
  }
  std::fprintf(stderr, "usage: reset.exe [--help | --version] (harlow runs it without arguments)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return commandLine(argc, argv);
  // Started by a recorded run, it records its changes into the same log.
  platform::recordFileOpsIfAsked();
  setToolName("reset.exe");
  FatalErrorHook = toolFatalHandler;
  VelmorBase base(loadConfiguration().mainDirectory);
  HighPointerReset reset = bringHighPointersInLine(base);
  if (reset.changed)
    std::printf("HARLOW.HGH: %d %s -> %d %s\n", reset.entriesBefore, entries(reset.entriesBefore), reset.entriesAfter,
                entries(reset.entriesAfter));
  return 0;
}
