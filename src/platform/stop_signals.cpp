#include "platform/stop_signals.h"

#include <signal.h>

#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

volatile sig_atomic_t requested = 0;

void remember(int signal) {
  if (requested == 0) requested = signal;
}

}  // namespace

void catchStopSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remember;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a signal must not turn a read or write into a failure.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int stopRequested() { return requested; }

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace platform
