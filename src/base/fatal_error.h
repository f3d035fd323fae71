// The one way the program gives up: every fault it does not handle on the
// spot is reported through FatalErrorHook, which shows the text and ends the
// process with exit code 1. It never returns, so callers need no path after
// the call.
#pragma once

// A handler receives the finished message: fatalError formats it once, so a
// handler never meets a format and a path holding "%" comes out as it is.
// Handlers must not return ([[noreturn]] cannot be part of a pointer type);
// fatalError ends the process should one do so. A test handler may throw.
using FatalHandler = void (*)(const char* message);

// Starts as consoleFatalHandler; the run swaps in the start-up handler for
// the start-up phase.
extern FatalHandler FatalErrorHook;

// Writes the text to standard output unchanged (no line end) and ends the
// process with exit code 1 through the exit routines.
[[noreturn]] void consoleFatalHandler(const char* message);

// A change to shared files that is half made while it runs (a posting) sets
// an undo: fatalError calls it once, before the hook, so that the run never
// ends with the change half made. It must end nothing itself; a fatal error
// raised while it runs is reported as the first one. The context is the
// change's own (the posting in hand), handed back to run.
struct FatalUndo {
  void (*run)(void* context) = nullptr;
  void* context = nullptr;
};
void setFatalUndo(FatalUndo undo);
// Drops the undo when it is the one of this context.
void clearFatalUndo(const void* context);

// Formats the message (cut at 1,023 characters), calls FatalErrorHook and
// does not come back, whatever the hook does.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for a fault that names a file: diskPath is where that file lies
// on disk, which a handler that keeps a record puts beside the message
// (fatalErrorDiskPath) while the message itself stays as the run shows it.
[[noreturn]] void fatalErrorAt(const char* diskPath, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The disk path of the fault being reported; empty for one that names none.
const char* fatalErrorDiskPath();
