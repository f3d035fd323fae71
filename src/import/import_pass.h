#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "config/run_config.h"

// Brings the stored messages of one link's echo directory into its Velmor
// conference, counting what became of them in counts (stillBeingWritten:
// files another program is still writing, left for the next run).
// storedNames is the directory's listing, in the order the files are taken;
// the names from index ownExportsFrom on are those this run's export wrote
// (counted apart from the duplicates when they are read back).
void importConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, const std::vector<std::string>& storedNames,
                      size_t ownExportsFrom = SIZE_MAX);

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
