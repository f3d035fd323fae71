#pragma once

#include "base/run_progress.h"
#include "config/run_config.h"

// Carries the new messages of one linked Velmor conference out to its echo
// directory as stored messages, counting them in counts.exported.
void exportConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts);
