/*
 * Hands the whole buffer to zlib in one call, from CRC 0.
 */
#include "platform/crc32.h"

#include <zlib.h>

namespace platform {

uint32_t crc32(const void* bytes, size_t length) {
  return static_cast<uint32_t>(crc32_z(0L, static_cast<const Bytef*>(bytes), length));
}

}  // namespace platform
