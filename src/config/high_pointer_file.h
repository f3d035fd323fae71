// HARLOW.HGH: one signed 32-bit high message pointer per Velmor conference,
// record k - 1 for conference k, in the current directory.
#pragma once

#include <cstdint>
#include <string>

#include "sharedio/shared_io.h"

extern int32_t highPointer;

void openHighPointerFile(const std::string& directory);  // "" for the current directory
void readHighPointer(int16_t conference);
size_t writeHighPointer(int16_t conference);
void flushHighPointerFile();
int32_t countHighPointers();
void closeHighPointerFile();
