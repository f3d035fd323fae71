// The progress screen of the run: the shaded background with the title bar,
// the frame window with its heading, and the list window that takes one line
// per conference; the reset notice over it; and the hand-over of the terminal
// to a child program.
#pragma once

#include "display/screen_primitives.h"  // mouseHide
#include "display/text_window.h"        // initWindows

// Draws the whole screen and opens the frame and list windows.
void drawProgressScreen();
// Prints into the list window (a "\n" ends the line, scrolling when full).
int progressPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The notice that reset.exe is run to bring HARLOW.HGH in line.
void openResetNotice();
void closeResetNotice();
// Closes the list window, then the frame window; the background stays.
void closeProgressScreen();

// Around a child program: it gets the terminal in its ordinary modes while
// the screen stays as drawn; afterwards the screen is redrawn in full.
void beforeChildProgram();
void afterChildProgram();

// The list window while the progress screen is up (tests).
TextWindow* progressListWindow();
