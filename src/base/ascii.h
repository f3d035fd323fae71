// Letter case of the ASCII letters only. Bytes above 127 are characters of
// the BBS's code page (CP437) and never change case; the C library's
// toupper would follow the locale instead.
#pragma once

#include <string>

constexpr bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr char asciiUpper(char c) { return isAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char asciiLower(char c) { return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiUpperCased(std::string text) {
  for (char& c : text) c = asciiUpper(c);
  return text;
}
inline std::string asciiLowerCased(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

// Equal but for the letter case of ASCII letters.
inline bool asciiEqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

// text begins with prefix, but for the letter case of ASCII letters.
inline bool asciiStartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && asciiEqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}
