#pragma once

#include <cstdint>

// Carries the new messages of one linked Velmor conference out to its echo
// directory as stored messages. linkIndex is the link's position in
// runConfig.links, from 0.
void exportConference(int16_t linkIndex);
