#include "base/console_output.h"

#include <cstdio>
#include <string>

#include "base/exit_routines.h"

namespace {
bool deferred = false;
bool lineEnd = false;
bool noticesHeld = false;
std::string keptText;
std::string keptNotices;
}  // namespace

void writeFatalText(const char* text) {
  std::string shown = text;
  if (lineEnd && !shown.empty()) shown += '\n';
  if (deferred) {
    keptText += shown;
    return;
  }
  fputs(shown.c_str(), stdout);
  fflush(stdout);
}

void setFatalTextDeferred(bool on) {
  deferred = on;
  if (on) atProcessExit(ExitStage::PrintHeldMessage, flushDeferredFatalText);
}

void setFatalTextLineEnd(bool on) { lineEnd = on; }

void writeNotice(const char* text) {
  std::string line = std::string(text) + '\n';
  if (noticesHeld) {
    keptNotices += line;
    return;
  }
  fputs(line.c_str(), stderr);
  fflush(stderr);
}

void setNoticesHeld(bool held) {
  noticesHeld = held;
  if (held) atProcessExit(ExitStage::PrintHeldMessage, flushDeferredFatalText);
}

void flushDeferredFatalText() {
  deferred = false;
  noticesHeld = false;
  // The notices first: they tell what happened before the run ended.
  if (!keptNotices.empty()) {
    fputs(keptNotices.c_str(), stderr);
    fflush(stderr);
    keptNotices.clear();
  }
  if (keptText.empty()) return;
  fputs(keptText.c_str(), stdout);
  fflush(stdout);
  keptText.clear();
}
