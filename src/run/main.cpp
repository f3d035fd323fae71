#include "platform/recording_system.h"
#include "run/command_line.h"
#include "run/configuration_check.h"
#include "run/program_run.h"

// Everything comes from HARLOW.CFG; the command line asks for help, the
// version or a check, or names the Harlow directory, and is looked at
// before anything is opened.
int main(int argc, char** argv) {
  platform::recordFileOpsIfAsked();
  CommandLine wanted;
  if (std::optional<int> code = handleCommandLine(argc, argv, wanted)) return *code;
  if (std::optional<int> code = enterHarlowDirectory(wanted)) return *code;
  return wanted.check ? runConfigurationCheck() : runHarlow();
}
