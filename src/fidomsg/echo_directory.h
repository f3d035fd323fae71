// File numbers of the stored messages in an echo directory.
#pragma once

#include <cstdint>
#include <string>

// The value of a name's leading decimal digits, 0 when it has none, taken at
// its whole value (never cut to 16 bits); capped far above any real number.
int64_t storedMessageNumber(const std::string& fileName);

// Whether a found name is a stored message's: decimal digits, then ".MSG" in
// any letter case, nothing else. Other names (NEWS.MSG, 2a.MSG) belong to
// someone else and are passed over, as tossers do.
bool isStoredMessageName(const std::string& fileName);

// The highest number among the directory's *.MSG files, 0 when there are none.
int64_t highestStoredMessageNumber(const std::string& directory);

// FidoNet programs take message numbers up to this.
constexpr int64_t highestFileNumber = 65535;
