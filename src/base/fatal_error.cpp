#include "base/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/console_output.h"

FatalHandler FatalErrorHook = consoleFatalHandler;
FatalUndo pendingFatalUndo = nullptr;

namespace {

// The message of the fault that started an undo, while it runs.
const char* faultBeingUndone = nullptr;

struct UndoInProgress {
  explicit UndoInProgress(const char* message) { faultBeingUndone = message; }
  ~UndoInProgress() { faultBeingUndone = nullptr; }  // also when a test hook throws
};

}  // namespace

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
  if (faultBeingUndone) {
    FatalErrorHook(faultBeingUndone);
    std::exit(1);
  }
  if (FatalUndo undo = std::exchange(pendingFatalUndo, nullptr)) {
    UndoInProgress guard(buffer);
    undo();
  }
  FatalErrorHook(buffer);
  std::exit(1);  // a hook that returns still ends the run
}
