#include "base/console_output.h"

#include <cstdio>
#include <string>

#include "base/exit_routines.h"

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

void setFatalTextDeferred(bool on) {
  deferred = on;
  if (on) atProcessExit(ExitStage::PrintHeldMessage, flushDeferredFatalText);
}

void flushDeferredFatalText() {
  deferred = false;
  if (keptText.empty()) return;
  fputs(keptText.c_str(), stdout);
  fflush(stdout);
  keptText.clear();
}
