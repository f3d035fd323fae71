#pragma once

#include <cstdint>

// Brings the stored messages of one link's echo directory into its Velmor
// conference; linkIndex is the link's position in runConfig.links, from 0.
void importConference(int16_t linkIndex);

// A stored message is taken as still being written, and left for the next
// run (neither entered into the ring nor posted), when its text does not
// end in the terminating NUL and it was modified less than quietSeconds
// ago, or when its size or modification time changed while it was read.
// An older file without its NUL is read as it is. The clock is the
// platform's unless a test sets one.
struct StillWritingRule {
  int64_t quietSeconds = 10;
  int64_t (*clock)() = nullptr;  // nanoseconds since the epoch
};
StillWritingRule& stillWritingRule();

// Stored messages the last import pass left for the next run.
int stillBeingWrittenCount();
