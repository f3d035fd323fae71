// Where the console fatal handler's text goes, and the run's notices to
// standard error. Normally straight out. While the progress screen covers a
// terminal, a text written there would vanish when the user's screen is put
// back, so the display asks for it to be kept and written after the restore.
#pragma once

void writeFatalText(const char* text);
void setFatalTextDeferred(bool deferred);
// On a terminal the fatal text gets a line end, so the shell's prompt does
// not stick to it; into a file or a pipe its bytes stay exactly as they are.
void setFatalTextLineEnd(bool lineEnd);

// One line for a person on standard error (the line end is added); held
// back like the fatal text while the screen covers the terminal.
void writeNotice(const char* text);
void setNoticesHeld(bool held);

// Writes what was kept, if anything; the screen restorer calls it once it
// is done.
void flushDeferredFatalText();
