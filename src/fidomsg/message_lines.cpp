/*
 * Builds the kludge, tear and origin lines as finished strings, line ends included, so a caller
 * only has to put them in order. The lines with variable parts go through one printf-style helper
 * that measures before it writes, so no address or tagline is cut to a fixed buffer.
 */
#include "fidomsg/message_lines.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats twice: the first pass only counts the characters, the second writes them. A va_list is
// used up by one pass, hence the copy. A failed count gives an empty string.
std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator, which vsnprintf overwrites with the same NUL.
  vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace

std::string intlKludge(int16_t destZone, int16_t destNet, int16_t destNode, int16_t origZone, int16_t origNet,
                       int16_t origNode) {
  return formatted("%cINTL %d:%d/%d %d:%d/%d\r", kludgeStart, destZone, destNet, destNode, origZone, origNet, origNode);
}

std::string toptKludge(int16_t destPoint) { return formatted("%cTOPT %d\r", kludgeStart, destPoint); }

std::string fmptKludge(int16_t origPoint) { return formatted("%cFMPT %d\r", kludgeStart, origPoint); }

std::string pidKludge() { return formatted("%cPID: Harlow v11.0\r", kludgeStart); }

std::string msgidKludge(int16_t zone, int16_t net, int16_t node, int16_t point, uint32_t serial) {
  std::string address = formatted("%d:%d/%d", zone, net, node);
  if (point != 0) address += formatted(".%d", point);
  return formatted("%cMSGID: %s %08x\r", kludgeStart, address.c_str(), serial);
}

std::string tzutcKludge(int offsetMinutes) {
  // The sign is taken off first, since / and % would each give a negative part: -210 becomes 210,
  // then 03 and 30, printed as -0330.
  int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return formatted("%cTZUTC: %s%02d%02d\r", kludgeStart, offsetMinutes < 0 ? "-" : "", magnitude / 60, magnitude % 60);
}

std::string chrsKludge(bool highAscii) {
  return formatted("%cCHRS: %s\r", kludgeStart, highAscii ? "CP437 2" : "ASCII 1");
}

std::string tearLine() { return "\r\n--- Harlow v11.0\r\n"; }

std::string originLine(std::string_view tagline, std::string_view addressText) {
  // A string_view need not end in a NUL, which %s relies on, so both are copied; the copies live
  // until the call returns.
  return formatted(" * Origin: %s (%s)\r\n", std::string(tagline).c_str(), std::string(addressText).c_str());
}

