// Small text routines shared by the configuration reader and the import.
// They work in place on NUL-terminated texts and return the same text.
// Letter-case changes touch only the ASCII letters: bytes above 127 are
// characters of the BBS's code page and stay as they are.
#pragma once

#include <cstdint>

char* stripNewline(char* text);
// Only the space character counts; tabs stay.
char* trimSpaces(char* text);
char* properCase(char* text);
char* upperCase(char* text);
// Optional sign and decimal digits after leading white space; the low 16 bits
// of the 32-bit sum. No digits give 0.
int16_t parseDecimal(const char* text);
