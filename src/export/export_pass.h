#pragma once

#include <string>
#include <vector>

#include "base/run_progress.h"
#include "bbsdata/velmor_files.h"
#include "conference/conference_work.h"
#include "config/run_config.h"

// Carries the new messages of one linked Velmor conference out to its echo
// directory as stored messages, counting them in counts.exported. storedNames
// is the directory's listing (listStoredMessages); the names written are
// added to it in order.
// hiddenNames: the directory's names starting with a dot, from the same
// listing, where the temporaries of an earlier export lie; when not given
// the pass looks for them itself. work.record is the conference's record
// as read when its work began.
void exportConference(const VelmorBase& base, ConferenceWork& work, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, std::vector<std::string>& storedNames,
                      const std::vector<std::string>* hiddenNames = nullptr);
