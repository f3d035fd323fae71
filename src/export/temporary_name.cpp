/*
 * Writing, searching and parsing share one prefix and suffix, so the three cannot drift apart. The
 * pattern's wildcard also lets through names without a number; the parser sorts those out.
 */
#include "export/temporary_name.h"

#include <cstdint>
#include <cstdlib>

#include "base/ascii.h"

namespace {

// The closing dash keeps conferences apart: ".harlow-1-" is no prefix of ".harlow-12-5.tmp".
std::string prefix(int16_t conference) { return ".harlow-" + std::to_string(conference) + "-"; }
constexpr const char* suffix = ".tmp";

}  // namespace

std::string temporaryName(int16_t conference, int32_t msgNumber) {
  return prefix(conference) + std::to_string(msgNumber) + suffix;
}

std::string temporaryPattern(int16_t conference) { return prefix(conference) + "*" + suffix; }

std::optional<int32_t> temporaryMessageNumber(const std::string& name, int16_t conference) {
  std::string head = prefix(conference);
  size_t tail = std::char_traits<char>::length(suffix);
  // At least one character must remain between head and tail, or digits[0] below would have
  // nothing to read.
  if (name.size() <= head.size() + tail || !asciiStartsWithIgnoringCase(name, head) ||
      !asciiEqualIgnoringCase(name.substr(name.size() - tail), suffix))
    return std::nullopt;
  std::string digits = name.substr(head.size(), name.size() - head.size() - tail);
  size_t start = digits[0] == '-' ? 1 : 0;
  // Eleven characters hold "-2147483648", the longest valid number, and keep strtoll far from
  // overflow.
  if (start == digits.size() || digits.size() > 11) return std::nullopt;
  for (size_t i = start; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
  long long value = std::strtoll(digits.c_str(), nullptr, 10);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}
