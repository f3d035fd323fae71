#pragma once

#include <cstdint>

// Brings the stored messages of one link's echo directory into its Velmor
// conference; linkIndex is the link's position in runConfig.links, from 0.
void importConference(int16_t linkIndex);
