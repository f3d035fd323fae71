/*
 * Turns a pending stop request into a fatal error naming the signal; otherwise returns at once.
 */
#include "sharedio/stop_point.h"

#include "base/fatal_error.h"
#include "platform/stop_signals.h"

void endRunIfStopRequested() {
  if (int signal = platform::stopRequested())
    fatalError("Harlow stopped by %s; the messages done so far are kept, run it again to go on.",
               platform::signalName(signal));
}
