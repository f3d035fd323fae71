#include "run/command_line.h"
#include "run/program_run.h"

// Everything comes from HARLOW.CFG; the command line only asks for help or
// the version, and is looked at before anything is opened.
int main(int argc, char** argv) {
  if (std::optional<int> code = handleCommandLine(argc, argv)) return *code;
  return runHarlow();
}
