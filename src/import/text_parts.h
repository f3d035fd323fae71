// The import's text conversion: a stored text (kludge and SEEN-BY lines
// already stripped) becomes Velmor lines of at most 79 characters, each
// ending in a single CR, gathered into parts of at most 199 lines. Each
// finished part is handed to postPart while it stands NUL-terminated in the
// body buffer; the last part is posted even when it is empty.
#pragma once

#include <cstddef>
#include <functional>

constexpr int velmorLineWidth = 79;
constexpr int linesPerPart = 199;

// softReturns: byte 0x8D is the soft return and dropped, as in every text
// taken as it came; false for a text already converted to CP437, where 0x8D
// is a letter (the converter has dropped the soft returns itself).
void convertTextToParts(const char* strippedText, char* body, size_t bodyCapacity,
                        const std::function<void()>& postPart, bool softReturns = true);
