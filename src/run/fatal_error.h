// The one way the program gives up: every fault it does not handle on the
// spot is reported through FatalErrorHook, which shows the text and ends the
// process with exit code 1. It never returns, so callers need no path after
// the call.
#pragma once

using FatalHandler = void (*)(const char* format, ...);

// Starts as consoleFatalHandler; the run swaps in the start-up handler for
// the start-up phase. Handlers never return (a test handler may throw).
extern FatalHandler FatalErrorHook;

// Writes the formatted text to standard output unchanged (no line end) and
// ends the process with exit code 1 through the exit routines.
[[noreturn]] void consoleFatalHandler(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Calls FatalErrorHook and does not come back, whatever the hook does.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When SIGTERM, SIGINT or SIGHUP has asked the run to stop, ends it here
// through FatalErrorHook with a one-line message (exit code 1, screen put
// back by the exit routines). Called only at safe points: between messages,
// never inside one.
void endRunIfStopRequested();
