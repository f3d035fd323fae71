#include "run/command_line.h"

#include <cstdio>
#include <cstring>

#include "base/harlow_version.h"
#include "platform/process_info.h"

namespace {

constexpr char helpText[] =
    "Harlow v%s - FidoNet echomail and netmail converter for the Velmor BBS.\n"
    "\n"
    "usage: harlow            run once in the Harlow directory (the current one)\n"
    "       harlow --help     this text\n"
    "       harlow --version  the version\n"
    "\n"
    "For every CONF=, HCONF= and ICONF= link in HARLOW.CFG it exports the\n"
    "conference's new network messages into the echo directory as stored\n"
    "messages (*.MSG), then imports the stored messages found there into the\n"
    "Velmor message base, passing over those it has seen before.\n"
    "\n"
    "In the current directory:\n"
    "  HARLOW.CFG        the configuration (VELMOR=, ADDRESS=, TAGLINE=, links)\n"
    "  HARLOW.HGH        the newest message dealt with, per conference\n"
    "  1.CRC, 2.CRC ...  the texts seen, per linked conference\n"
    "  reset.exe         run at start-up when HARLOW.HGH does not match the\n"
    "                    conferences, and at the end; looked for here, then in\n"
    "                    the installation's lib/harlow (PREFIX/lib/harlow beside\n"
    "                    PREFIX/bin/harlow), then beside harlow, then along PATH\n"
    "  the log           the file LOGFILE= names, if any, appended to\n"
    "Under VELMOR=: SYSDAT1.DAT and MWORK\\ (conferences, messages, users).\n"
    "In each echo directory: the *.MSG files, written and read, never removed.\n"
    "\n"
    "Exit codes: that of the final reset.exe (normally 0); 1 after a fatal\n"
    "error; 255 when reset.exe cannot be started; 2 for a wrong argument.\n"
    "See harlow(1).\n"
    "\n"
    "From here, reset.exe is looked for in %s.\n";

}  // namespace

std::optional<int> handleCommandLine(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  const char* argument = argv[1];
  if (argc == 2 && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
    std::printf(helpText, harlowVersion, platform::programSearchPlaces().c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argument, "--version") == 0) {
    std::printf("Harlow v%s\n", harlowVersion);
    return 0;
  }
  std::fprintf(stderr, "usage: harlow [--help | --version] (it takes no other arguments)\n");
  return 2;
}
