/*
 * Hashes a text up to its NUL with the platform's CRC-32.
 */
#include "fidomsg/crc32_text.h"

#include <cstring>

#include "platform/crc32.h"

uint32_t crc32Text(const char* text) { return platform::crc32(text, std::strlen(text)); }
