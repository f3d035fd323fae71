// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial and
// final XOR 0xFFFFFFFF), computed by the system's zlib, which is many times
// faster than a byte-at-a-time table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

uint32_t crc32(const void* bytes, size_t length);

}  // namespace platform
