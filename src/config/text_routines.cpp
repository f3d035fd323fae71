#include "config/text_routines.h"

#include <cstring>

#include "base/ascii.h"

namespace {

// The C locale's white space, spelled out so no locale can widen it.
bool isBlankForNumber(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

char* stripNewline(char* text) {
  size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
  return text;
}

char* trimSpaces(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  if (lead > 0) std::memmove(text, text + lead, length - lead + 1);
  return text;
}

char* properCase(char* text) {
  bool wordStart = true;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') {
      wordStart = true;
    } else {
      *p = wordStart ? asciiUpper(*p) : asciiLower(*p);
      wordStart = false;
    }
  }
  return text;
}

char* upperCase(char* text) {
  for (char* p = text; *p != '\0'; ++p) *p = asciiUpper(*p);
  return text;
}

int16_t parseDecimal(const char* text) {
  while (isBlankForNumber(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned arithmetic wraps where a signed sum would be undefined; only the
  // low 16 bits are kept, and they do not depend on the wrap.
  uint32_t sum = 0;
  for (; *text >= '0' && *text <= '9'; ++text) sum = sum * 10u + static_cast<uint32_t>(*text - '0');
  if (negative) sum = 0u - sum;
  return static_cast<int16_t>(static_cast<uint16_t>(sum));
}
