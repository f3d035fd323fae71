// The temporary name a stored message is written under before it is
// published: hidden, not ending in ".msg" in any letter case (so no tosser
// takes it for a stored message and the import's "*.MSG" search passes it
// by), and carrying the conference and the Velmor message number, so that a
// leftover of a crashed run tells which message it holds:
// ".harlow-<conference>-<message number>.tmp".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

std::string temporaryName(int16_t conference, int32_t msgNumber);
// The search pattern for every temporary of the conference.
std::string temporaryPattern(int16_t conference);
// The message number in a temporary's name of this conference; nothing for
// any other name.
std::optional<int32_t> temporaryMessageNumber(const std::string& name, int16_t conference);
