/*
 * Prints the tool's name and a formatted message to standard error, then exits with code 1.
 */
#include "run/tool_fatal_handler.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
const char* toolName = "harlow";
}  // namespace

// Keeps the pointer, not a copy: the text must outlive later fatal errors.
void setToolName(const char* name) { toolName = name; }

void toolFatalHandler(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "%s: ", toolName);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}
