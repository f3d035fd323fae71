/*
 * Reports a fatal error under a settable program name, then exits.
 */
#include "tool_fatal_handler.h"

#include <cstdio>
#include <cstdlib>

namespace {
const char* toolName = "harlow";
}  // namespace

// Only the pointer is kept, so the string must outlive later messages.
void setToolName(const char* name) { toolName = name; }

void toolFatalHandler(const char* message) {
  std::fprintf(stderr, "%s: %s\n", toolName, message);
  std::exit(1);
}
