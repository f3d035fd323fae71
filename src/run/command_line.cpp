#include "run/command_line.h"

#include <cstdio>
#include <cstring>

#include "base/harlow_version.h"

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
    "  reset.exe         looked for here, then along PATH; run at start-up when\n"
    "                    HARLOW.HGH does not match the conferences, and at the end\n"
    "  the log           the file LOGFILE= names, if any, appended to\n"
    "Under VELMOR=: SYSDAT1.DAT and MWORK\\ (conferences, messages, users).\n"
    "In each echo directory: the *.MSG files, written and read, never removed.\n"
    "\n"
    "Exit codes: that of the final reset.exe (normally 0); 1 after a fatal\n"
    "error; 255 when reset.exe cannot be started; 2 for a wrong argument.\n"
    "See harlow(1).\n";

}  // namespace

std::optional<int> handleCommandLine(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  const char* argument = argv[1];
  if (argc == 2 && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
    std::printf(helpText, harlowVersion);
    return 0;
  }
  if (argc == 2 && std::strcmp(argument, "--version") == 0) {
    std::printf("Harlow v%s\n", harlowVersion);
    return 0;
  }
  std::fprintf(stderr, "usage: harlow [--help | --version] (it takes no other arguments)\n");
  return 2;
}
