// Texts from outside (file names, message names and subjects, values from
// HARLOW.CFG) on their way into the log or onto standard error: a control
// byte in them would start a new line that looks like an event of its own,
// or move a terminal's cursor, so each is written as an escape.
#pragma once

#include <string>
#include <string_view>

// "\n", "\r", "\t" for those three, "\xHH" (two lower-case hex digits) for
// every other byte below 32 and for DEL; everything else unchanged, bytes
// above 127 too (names in a DOS code page or in UTF-8 stay readable).
std::string escapeControlBytes(std::string_view text);
