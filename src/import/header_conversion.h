// A stored message's header turned into a Velmor header record: names and
// subject cut, trimmed and in proper case, the date converted, the status
// bits and, for netmail, the addresses. The stored bytes come from the
// network and are read only within their fields.
#pragma once

#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "fidomsg/stored_message.h"

// Fills `record` (cleared by the caller). False when the message does not
// belong in the conference: written by a mail-processing program, from or to
// the fake address in a netmail conference, or not from the fake address on
// a fake-address link. unstrippedText is the text with its kludges.
bool convertStoredHeader(const StoredMsgHeader& stored, const char* unstrippedText, const AreaLink& link, bool netmail,
                         bool network, const RunConfig& config, MessageHeaderRecord& record);
