#pragma once

#include <string>
#include <vector>

#include "base/run_progress.h"
#include "config/run_config.h"

// Carries the new messages of one linked Velmor conference out to its echo
// directory as stored messages, counting them in counts.exported. storedNames
// is the directory's listing (listStoredMessages); the names written are
// added to it in order.
void exportConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, std::vector<std::string>& storedNames);
