// File numbers of the stored messages in an echo directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

// The value of a name's leading decimal digits, 0 when it has none, taken at
// its whole value (never cut to 16 bits); capped far above any real number.
int64_t storedMessageNumber(const std::string& fileName);

// Whether a found name is a stored message's: decimal digits, then ".MSG" in
// any letter case, nothing else. Other names (NEWS.MSG, 2a.MSG) belong to
// someone else and are passed over, as tossers do.
bool isStoredMessageName(const std::string& fileName);

// The names of the directory's *.MSG files in the order the import takes
// them (ascending number, then name); empty when the directory is missing.
// A run lists each echo directory once: the export finds its highest number
// here and adds the names it writes, and the import takes the list as it
// then stands.
// With `hidden`, the names starting with a dot (where the export's
// temporaries are) go there, from the same reading of the directory.
// With `notFiles`, the names like ours (*.MSG, .harlow-*) that are no
// regular file go there with what they are; links are never followed.
std::vector<std::string> listStoredMessages(const std::string& directory, std::vector<std::string>* hidden = nullptr,
                                            std::vector<platform::PassedOverName>* notFiles = nullptr);

// The highest number among the names, 0 when there are none.
int64_t highestStoredMessageNumber(const std::vector<std::string>& names);

// The name the export writes message number fileNumber under.
std::string storedMessageName(int64_t fileNumber);

// FidoNet programs take message numbers up to this.
constexpr int64_t highestFileNumber = 65535;
