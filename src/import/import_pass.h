#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/run_progress.h"
#include "bbsdata/velmor_files.h"
#include "conference/conference_work.h"
#include "config/run_config.h"
#include "platform/system.h"

// The waits for files that stay busy are spent once a run: the first stored
// message that is still locked after every attempt costs the full minute,
// any later one is tried once and left for the next run. A night of locked
// files thus costs a minute, not a minute a file. The run keeps one and
// hands it to every import.
struct StoredMessageWaits {
  bool busyWaitSpent = false;
};

// Brings the stored messages of one link's echo directory into its Velmor
// conference, counting what became of them in counts (stillBeingWritten:
// files another program is still writing, left for the next run).
// storedNames is the directory's listing, in the order the files are taken;
// the names from index ownExportsFrom on are those this run's export wrote
// (counted apart from the duplicates when they are read back).

void importConference(VelmorBase& base, ConferenceWork& work, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, StoredMessageWaits& waits, const std::vector<std::string>& storedNames,
                      size_t ownExportsFrom = SIZE_MAX);

// The names of the echo directory's listing that are no regular file (a
// link, a FIFO, a device, a directory named like a stored message): each is
// counted in notFiles and logged with what it is; none is ever opened.
void reportNotFiles(const std::vector<platform::PassedOverName>& names, RunProgress& progress,
                    ConferenceCounts& counts);

// A stored message is taken as still being written, and left for the next
// run (neither entered into the ring nor posted), when its text does not
// end in the terminating NUL and it was modified less than the
// configuration's stillWritingQuietSeconds ago, or when its size or
// modification time changed while it was read. An older file without its
// NUL is read as it is. The clock is the system seam's.
