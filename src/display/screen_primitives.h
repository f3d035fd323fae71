// The lowest layer of the display: the 25 x 80 cells of the PC text screen,
// the hardware cursor, the keyboard and the mouse. The screen lives in memory
// laid out as video memory is (cell (r, c) at byte (r - 1) * 160 + (c - 1) * 2,
// character then attribute); after every operation the terminal is brought
// in line with it. Positions count from 1; rectangles are top, left, bottom,
// right, all inclusive.
//
// Positions are not checked against the screen, as on the PC: a text running
// past column 80 continues on the next row, just as it would in video memory.
// Only cells outside the screen's 4,000 bytes are dropped, where the PC would
// have written into other memory.
#pragma once

#include <cstdint>

#include "platform/terminal.h"

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

struct MouseState {
  int16_t present = 0;
  int16_t row = 0;
  int16_t column = 0;
  int16_t left = 0;
  int16_t right = 0;
  int16_t middle = 0;
};
// As readMouse last found it.
const MouseState& mouseState();

// Opens the controlling terminal, or works headless when there is none (or
// on the terminal given to useTerminal).
void initTextScreen();

void fillCells(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t character, uint8_t attribute);
void putCell(int16_t row, int16_t column, uint8_t character, uint8_t attribute);
void fillAttributes(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attribute);
void fillCharacters(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t character);
// The buffer holds (bottom - top + 1) * (right - left + 1) * 2 bytes, row after
// row, character then attribute.
void saveCells(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t* buffer);
void restoreCells(int16_t top, int16_t left, int16_t bottom, int16_t right, const uint8_t* buffer);
// Moves the rectangle so its top-left cell lands on (toRow, toColumn);
// overlapping moves are safe.
void copyCells(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t toRow, int16_t toColumn);
void writeText(int16_t row, int16_t column, const char* text);
void putCharacter(int16_t row, int16_t column, uint8_t character);
void centreText(int16_t row, int16_t column, const char* text);
// Style 0 is a double line, any other a single line.
void drawFrame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, uint8_t attribute);
// Flags: bits 0-1 the frame style, 2 meaning no frame; bit 7 a shadow.
void drawBox(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attribute, int16_t flags);

void cursorOff();
void cursorOn();
void moveCursor(int16_t row, int16_t column);
int16_t cursorRow();
int16_t cursorColumn();
int16_t isCursorOn();

int16_t isColourDisplay();
int16_t keyWaiting();
// PC key codes: the character, or 256 plus the scan code (F1 315, Left 331,
// Right 333).
int16_t readKey();

void mouseReset();
void mouseShow();
void mouseHide();
void readMouse();

// Around a child program: the terminal goes back to its ordinary modes with
// the screen left as drawn, and is taken back and redrawn in full after.
void suspendTextScreen();
void resumeTextScreen();
// Hands the terminal back (the user's own screen and cursor return).
void closeTextScreen();
// Draws a change still waiting for its frame (the terminal is written at
// most 25 times a second). The run has it called before every retry's
// pause (platform::System::beforePause).
void drawScreenNow();

// The user's screen as it was before the run: keepUserScreen copies every
// cell and the cursor (position and visibility) aside; putBackUserScreen
// puts them back and forgets them. Keeping while a screen is kept, or
// putting back when none is, does nothing and returns false.
bool keepUserScreen();
bool putBackUserScreen();

// The terminal in use; a headless stand-in when there is none.
platform::Terminal& screenTerminal();
// Whether a user can see the screen and answer it.
bool screenInteractive();

// Tests: the display draws on this terminal (not owned) from now on, with
// a fresh screen of zero bytes; nullptr goes back to choosing at
// initTextScreen.
void useTerminal(platform::Terminal* terminal);

struct ScreenCell {
  uint8_t character;
  uint8_t attribute;
};
ScreenCell readCell(int16_t row, int16_t column);
