// A stored message's header turned into a Velmor header record: names and
// subject cut, trimmed and in proper case, the date converted, the status
// bits and, for netmail, the addresses. The stored bytes come from the
// network and are read only within their fields.
#pragma once

#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "fidomsg/stored_message.h"

// Whether the message belongs in the conference, and if not, why: written by
// a mail-processing program, or refused by the address rules (from or to the
// fake address in a netmail conference, or not from the fake address on a
// fake-address link).
enum class HeaderVerdict { Taken, MailerReport, RefusedByAddress };

// Fills `record` (cleared by the caller); unstrippedText is the text with
// its kludges.
HeaderVerdict convertStoredHeader(const StoredMsgHeader& stored, const char* unstrippedText, const AreaLink& link, bool netmail,
                         bool network, const RunConfig& config, MessageHeaderRecord& record);
