// Where the console fatal handler's text goes. Normally straight to standard
// output. While the progress screen covers a terminal that is also standard
// output, a text written there would vanish when the user's screen is put
// back, so the display asks for it to be kept and written after the restore.
#pragma once

void writeFatalText(const char* text);
void setFatalTextDeferred(bool deferred);
// Writes a kept text, if any; the screen restorer calls it once it is done.
void flushDeferredFatalText();
