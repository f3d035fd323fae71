// The two date forms: Velmor's dateText "MM/DD/YY HH:MM" and the stored
// message's DateTime "DD Mon YY  HH:MM:SS".
#pragma once

#include <cstdint>

// For the export: day, blank, month abbreviation (three zero bytes when the
// month pair is not 01 to 12), blank, year, two blanks, HH:MM, ":00", NUL.
void buildDateTime(const char* dateText, uint8_t dateTime[20]);

// For the import: reads the fields at their fixed positions (one further on
// where a blank stands first) into "MM/DD/YY HH:MM" and a NUL. The DateTime
// comes from the network: only its 20 bytes are read, whatever they hold.
void dateTextFromDateTime(const uint8_t dateTime[20], char dateText[15]);
