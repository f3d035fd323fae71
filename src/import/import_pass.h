#pragma once

#include "base/run_progress.h"
#include "config/run_config.h"

// Brings the stored messages of one link's echo directory into its Velmor
// conference, counting what became of them in counts.
void importConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts);
