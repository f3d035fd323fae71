// Kludge lines (starting with SOH) and SEEN-BY lines change on every hop a
// message makes; the text is hashed without them, and without surplus blank
// lines at the end, so a message is recognised whatever was added on the way.
#pragma once

// In place; the text never grows.
void stripControlLines(char* text);
