// SIGTERM, SIGINT and SIGHUP do not end the run where they land: they only
// ask it to stop, and the run looks at the request at its safe points (after
// a message is wholly done), so a shutdown or a closed terminal never cuts a
// message in half.
#pragma once

namespace platform {

void catchStopSignals();
// The signal that asked the run to stop, 0 when none has.
int stopRequested();
// "SIGTERM" and so on.
const char* signalName(int signal);

}  // namespace platform
