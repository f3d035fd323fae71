// Addresses of a netmail message as the import posts them: net and node
// from the stored header, zones and points from the INTL, TOPT and FMPT
// kludges of the untouched text, else the AKA list or this system's zone.
#pragma once

#include <cstdint>

#include "config/run_config.h"

struct NetmailAddresses {
  int16_t fromZone = 0, fromNet = 0, fromNode = 0, fromPoint = 0;
  int16_t toZone = 0, toNet = 0, toNode = 0, toPoint = 0;
};

// Reads zone:net/node into the outputs. A part whose separator is missing
// leaves its output as it was (the caller's value from the header fields and
// this system's zone), so a malformed token never invents an address.
void parseIntlAddress(const char* text, int16_t& zone, int16_t& net, int16_t& node);

// False when the message comes from or goes to the fake address's net and
// node: such messages are passed over in a netmail conference.
bool netmailAddresses(int16_t origNet, int16_t origNode, int16_t destNet, int16_t destNode,
                      const char* unstrippedText, const RunConfig& config, NetmailAddresses& out);
