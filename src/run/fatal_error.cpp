#include "run/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/stop_signals.h"
#include "run/console_output.h"

FatalHandler FatalErrorHook = consoleFatalHandler;

void consoleFatalHandler(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);  // longer messages are cut at 1,023
  va_end(args);
  writeFatalText(buffer);
  std::exit(1);
}

void fatalError(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The text is passed as an argument, never as a format: a path holding "%"
  // must come out as it is.
  FatalErrorHook("%s", buffer);
  std::exit(1);  // a hook that returns still ends the run
}

void endRunIfStopRequested() {
  if (int signal = platform::stopRequested())
    fatalError("Harlow stopped by %s; the messages done so far are kept, run it again to go on.",
               platform::signalName(signal));
}
