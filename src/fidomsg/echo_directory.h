// File numbers of the stored messages in an echo directory.
#pragma once

#include <cstdint>
#include <string>

// The value of a name's leading decimal digits, 0 when it has none, taken at
// its whole value (never cut to 16 bits); capped far above any real number.
int64_t storedMessageNumber(const std::string& fileName);

// The highest number among the directory's *.MSG files, 0 when there are none.
int64_t highestStoredMessageNumber(const std::string& directory);

// FidoNet programs take message numbers up to this.
constexpr int64_t highestFileNumber = 65535;
