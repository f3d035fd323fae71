// The lines this program adds to every stored message it writes: the INTL,
// TOPT, FMPT and PID kludges (and the opt-in MSGID, TZUTC and CHRS) in front
// of the text, the tear and origin lines after it; the export's OutgoingBody
// puts them in place. Kludge lines start with SOH and end with a bare CR; the tear and
// origin lines end with CR LF like the message lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fidomsg/stored_message.h"

// Destination first, then origin, each zone:net/node.
std::string intlKludge(int16_t destZone, int16_t destNet, int16_t destNode, int16_t origZone, int16_t origNet,
                       int16_t origNode);
std::string toptKludge(int16_t destPoint);
std::string fmptKludge(int16_t origPoint);
std::string pidKludge();
// The kludges of today's networks, each only when its switch is on.
// The address as zone:net/node, with ".point" when the point is not 0; the
// serial as eight lower-case hex digits.
std::string msgidKludge(int16_t zone, int16_t net, int16_t node, int16_t point, uint32_t serial);
// Minutes east of UTC as hhmm, with "-" west of it and no sign otherwise,
// as readers of the kludge expect.
std::string tzutcKludge(int offsetMinutes);
// CP437 for links that keep bytes above 127, ASCII for those that star them.
std::string chrsKludge(bool highAscii);
// An empty line, then the tear line.
std::string tearLine();
// The "TAGLINE=" text and the "ADDRESS=" text as configured.
std::string originLine(std::string_view tagline, std::string_view addressText);

