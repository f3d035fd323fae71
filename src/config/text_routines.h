// Small text routines shared by the configuration reader and the import.
// They work in place on NUL-terminated texts and return the same text.
#pragma once

#include <cstdint>

char* stripNewline(char* text);
char* trimSpaces(char* text);
char* properCase(char* text);
// Optional sign and decimal digits after leading white space; the low 16 bits
// of the 32-bit sum. No digits give 0.
int16_t parseDecimal(const char* text);
