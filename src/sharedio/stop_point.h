// The run's safe points. SIGTERM, SIGINT and SIGHUP only ask the run to stop
// (platform/stop_signals.h); the passes call this between messages, never
// inside one, and the run between conferences.
#pragma once

// When a signal has asked the run to stop, ends it here through
// FatalErrorHook with a one-line message (exit code 1; the exit routines put
// the screen back).
void endRunIfStopRequested();
