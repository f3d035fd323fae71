#include "base/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/console_output.h"

FatalHandler FatalErrorHook = consoleFatalHandler;

void consoleFatalHandler(const char* message) {
  writeFatalText(message);
  std::exit(1);
}

void fatalError(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);  // longer messages are cut at 1,023
  va_end(args);
  FatalErrorHook(buffer);
  std::exit(1);  // a hook that returns still ends the run
}
