#include "base/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/console_output.h"

FatalHandler FatalErrorHook = consoleFatalHandler;

namespace {

// What the report of a fault needs besides its message; fatalError is
// called from every layer, so it cannot be handed this.
struct FaultReport {
  FatalUndo pendingUndo;                  // of the change half made, if any
  const char* beingUndone = nullptr;      // the message of the fault that started an undo, while it runs
  char diskPath[1024] = "";               // the disk path of the fault in report, kept apart from the message
};
FaultReport faultReport;

struct UndoInProgress {
  explicit UndoInProgress(const char* message) { faultReport.beingUndone = message; }
  ~UndoInProgress() { faultReport.beingUndone = nullptr; }  // also when a test hook throws
};

}  // namespace

void consoleFatalHandler(const char* message) {
  writeFatalText(message);
  std::exit(1);
}

namespace {

[[noreturn]] void report(const char* message, const char* diskPath) {
  if (faultReport.beingUndone) {  // the first fault is the one reported, with its path
    FatalErrorHook(faultReport.beingUndone);
    std::exit(1);
  }
  snprintf(faultReport.diskPath, sizeof faultReport.diskPath, "%s", diskPath);
  FatalUndo undo = std::exchange(faultReport.pendingUndo, FatalUndo{});
  if (undo.run != nullptr) {
    UndoInProgress guard(message);
    undo.run(undo.context);
  }
  FatalErrorHook(message);
  std::exit(1);  // a hook that returns still ends the run
}

}  // namespace

const char* fatalErrorDiskPath() { return faultReport.diskPath; }

void setFatalUndo(FatalUndo undo) { faultReport.pendingUndo = undo; }

void clearFatalUndo(const void* context) {
  if (faultReport.pendingUndo.context == context) faultReport.pendingUndo = FatalUndo{};
}

void fatalError(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);  // longer messages are cut at 1,023
  va_end(args);
  report(buffer, "");
}

void fatalErrorAt(const char* diskPath, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  report(buffer, diskPath);
}
