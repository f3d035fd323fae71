/*
 * Turns the arguments into a CommandLine, or answers them on the spot with an exit code, and then
 * moves into the directory they named. handleCommandLine comes first and enterHarlowDirectory
 * works from what it filled in. Both return nothing when the program is to go on and an exit code
 * when it is to stop. The move has to come before files such as HARLOW.CFG are opened, since those
 * are named relative to the current directory.
 */
#include "run/command_line.h"

#include <cstdio>
#include <cstring>

#include <string>

#include "base/harlow_version.h"
#include "platform/process_info.h"
#include "platform/system.h"

namespace {

// A printf format: the first %s takes the version, the last the search places for reset.exe. A
// percent sign meant as text would have to be doubled.
constexpr char helpText[] =
    "Harlow v%s - FidoNet echomail and netmail converter for the Velmor BBS.\n"
    "\n"
    "usage: harlow [-C DIR]          run once in the Harlow directory (the current\n"
    "                                one, or DIR)\n"
    "       harlow [-C DIR] --check  check HARLOW.CFG and the files a run would use;\n"
    "                                writes, locks and changes nothing\n"
    "       harlow --help            this text\n"
    "       harlow --version         the version\n"
    "\n"
    "  -C DIR, --directory=DIR  work in DIR as if started there\n"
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
    "Exit codes: that of the final reset.exe (normally 0); 3 when it was 0 but a\n"
    "link was passed over (its echo directory or header file unfit, said on\n"
    "standard error and in the log); 1 after a fatal error; 255 when reset.exe\n"
    "cannot be started; 2 for a wrong argument. --check: 0 when a run would start\n"
    "cleanly, 1 when it would fail, 3 when it would pass over a link.\n"
    "See harlow(1).\n"
    "\n"
    "From here, reset.exe is looked for in %s.\n";

}  // namespace

namespace {

// One line, so that a cron mail holds the whole of it.
std::optional<int> wrongArgument(const std::string& why) {
  // Returns the exit code, so that a caller can report and stop in one return statement.
  std::fprintf(stderr, "usage: harlow [-C DIR | --directory=DIR] [--check] | --help | --version (%s)\n", why.c_str());
  return 2;
}

}  // namespace

std::optional<int> handleCommandLine(int argc, char** argv, CommandLine& wanted) {
  // Help and version count only as the sole argument. In "--check --help" the second word reaches
  // the loop below and is refused as unknown, with exit code 2.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(helpText, harlowVersion, platform::programSearchPlaces().c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Harlow v%s\n", harlowVersion);
    return 0;
  }
  bool directoryNamed = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::string directory;
    if (argument == "--check") {
      // Set as soon as it is seen, so a mistake further along leaves `wanted` partly filled; it is
      // meaningful only when nothing is returned.
      wanted.check = true;
      continue;
    }
    // The exact spellings are tested before the "-C" prefix, which would also match a bare "-C"
    // and find no directory in it.
    if (argument == "-C" || argument == "--directory") {
      if (i + 1 >= argc) return wrongArgument(argument + " needs a directory");
      // The next argument is taken whatever it looks like: "-C --check" names a directory called
      // "--check".
      directory = argv[++i];
    } else if (argument.rfind("--directory=", 0) == 0) {
      directory = argument.substr(std::strlen("--directory="));
    } else if (argument.rfind("-C", 0) == 0) {
      // The attached form: "-Cmail" gives "mail".
      directory = argument.substr(2);
    } else {
      return wrongArgument("unknown argument " + argument);
    }
    // An empty name means "stay here" in CommandLine, so letting one through would make
    // enterHarlowDirectory skip the move without a word.
    if (directory.empty()) return wrongArgument("an empty directory name");
    // Two would leave the reader guessing which one was meant.
    if (directoryNamed) return wrongArgument("the directory is named twice");
    directoryNamed = true;
    wanted.directory = directory;
  }
  return std::nullopt;
}

std::optional<int> enterHarlowDirectory(const CommandLine& wanted) {
  if (wanted.directory.empty()) return std::nullopt;
  // Zero is success; another value is an error number that errorText puts into words.
  int error = platform::changeDirectory(wanted.directory);
  if (error == 0) return std::nullopt;
  std::fprintf(stderr, "harlow: cannot work in %s (%s)\n", wanted.directory.c_str(), platform::errorText(error).c_str());
  return 1;
}
