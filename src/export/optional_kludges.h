// The kludges of today's networks that HARLOW.CFG switches on, placed after
// PID with the other kludges: MSGID (MSGID=YES), TZUTC (TZUTC=YES) and CHRS
// (CHARSET=YES). With none switched on, nothing is added.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "export/msgid_store.h"
#include "export/outgoing_body.h"

// For MSGID=YES this reserves the message's serial on disk (MSGID.DAT), so
// it must come before the message's file is written.
void appendOptionalKludges(OutgoingBody& body, const AreaLink& link, const RunConfig& config,
                           const MessageHeaderRecord& header, MsgidSerials& serials);

// The local zone's offset from UTC, in minutes east, at a Velmor date
// ("MM/DD/YY HH:MM"; years 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to
// 2079). A date that cannot be read takes the offset in force now.
std::optional<int> utcOffsetForVelmorDate(const std::string& dateText);

// What identifies a message beside its number, so that a serial is only
// reused for the very message that received it: its names, subject, date
// and the place of its text.
uint32_t messageFingerprint(const MessageHeaderRecord& header);
