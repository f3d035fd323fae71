#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "config/run_config.h"
#include "platform/system.h"

// Brings the stored messages of one link's echo directory into its Velmor
// conference, counting what became of them in counts (stillBeingWritten:
// files another program is still writing, left for the next run).
// storedNames is the directory's listing, in the order the files are taken;
// the names from index ownExportsFrom on are those this run's export wrote
// (counted apart from the duplicates when they are read back).
void importConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, const std::vector<std::string>& storedNames,
                      size_t ownExportsFrom = SIZE_MAX);

// The names of the echo directory's listing that are no regular file (a
// link, a FIFO, a device, a directory named like a stored message): each is
// counted in notFiles and logged with what it is; none is ever opened.
void reportNotFiles(const std::vector<platform::PassedOverName>& names, RunProgress& progress,
                    ConferenceCounts& counts);

// A run waits out one stored message that stays busy; later busy ones are
// tried once. Tests start each run afresh with this.
void resetStoredMessageWaits();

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
