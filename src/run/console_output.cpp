/*
 * Prints fatal text at once or, while deferral is on, collects it until flushDeferredFatalText
 * ends the deferral and prints it in one piece.
 */
#include "run/console_output.h"

#include <cstdio>
#include <string>

namespace {
bool deferred = false;
std::string keptText;
}  // namespace

void writeFatalText(const char* text) {
  if (deferred) {
    keptText += text;
    return;
  }
  fputs(text, stdout);
  fflush(stdout);
}

void setFatalTextDeferred(bool on) { deferred = on; }

void flushDeferredFatalText() {
  deferred = false;
  if (keptText.empty()) return;
  fputs(keptText.c_str(), stdout);
  fflush(stdout);
  keptText.clear();
}
