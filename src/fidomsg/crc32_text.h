// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial and
// final XOR 0xFFFFFFFF), the value that identifies a message text in the
// duplicate ring.
#pragma once

#include <cstdint>

// Of the bytes up to, and not including, the NUL.
uint32_t crc32Text(const char* text);
