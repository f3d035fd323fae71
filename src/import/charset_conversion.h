// Texts that declare their character set in a CHRS kludge (or the older
// CHARSET) are brought into the BBS's CP437 before they are wrapped and
// posted. A character CP437 lacks becomes one byte, its closest plain form
// or "?", so the text never grows and a line's columns stay one byte each.
#pragma once

#include <cstdint>
#include <string>

#include "bbsdata/velmor_records.h"

// The iconv name of the character set that the unstripped text's first
// CHRS or CHARSET kludge line declares, when it is one the import converts
// (UTF-8, Latin-1, CP850, CP866); empty for CP437, ASCII, an unknown name or
// no kludge, which are posted as they are.
std::string declaredConvertibleCharset(const char* unstrippedText);

// Converts the NUL-terminated text in place from the character set to
// CP437. A byte sequence that is no character becomes one "?", and so does
// a character cut off by the end of the text. U+008D, the soft return, is
// dropped, as the wrapper drops byte 0x8D of texts it takes as they are.
// False, with the text unchanged, when the C library lacks the character set.
bool convertToCp437(char* text, const std::string& charset);

// The one byte that stands for a code point in CP437 text, or "?".
char cp437Byte(uint32_t codePoint);

// CHARSET=YES on import: when the unstripped text declares a character set
// converted here, the stripped text and the record's from-name, to-name and
// subject are converted to CP437. False when nothing was converted.
bool convertDeclaredCharset(char* strippedText, const char* unstrippedText, MessageHeaderRecord& record);
