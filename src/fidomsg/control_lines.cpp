#include "fidomsg/control_lines.h"

#include <cstring>

namespace {

constexpr char soh = 0x01;

// The end of the line that starts at p, past its CR and one LF after it;
// the search for the CR starts at `from`.
const char* lineEnd(const char* from) {
  const char* cr = std::strchr(from, '\r');
  if (!cr) return from + std::strlen(from);
  ++cr;
  if (*cr == '\n') ++cr;
  return cr;
}

}  // namespace

void stripControlLines(char* text) {
  // One pass with a read and a write cursor: the same result as moving the
  // rest of the text down over each removed line, in linear time.
  const char* read = text;
  char* write = text;
  while (*read) {
    // Pitfall: a removed line between a line that ends in a bare CR and one
    // that starts with LF lets the two meet as CR LF, and the byte after the
    // LF becomes a line start that was never tested (a hostile text can hide
    // a kludge there). The LF is kept as the end of the line before, and what
    // follows it is tested as the line start it now is.
    if (write != read && write != text && write[-1] == '\r' && *read == '\n') {
      *write++ = *read++;
      continue;
    }
    const char* end;
    if (*read == soh) {
      end = lineEnd(read + 1);
      read = end;
      continue;
    }
    if (std::strncmp(read, "SEEN-BY:", 8) == 0) {
      read = lineEnd(read + 8);
      continue;
    }
    end = lineEnd(read);
    size_t length = static_cast<size_t>(end - read);
    std::memmove(write, read, length);
    write += length;
    read = end;
  }
  *write = '\0';
  size_t length = static_cast<size_t>(write - text);
  while (length >= 4 && std::memcmp(text + length - 4, "\r\n\r\n", 4) == 0) {
    length -= 2;
    text[length] = '\0';
  }
}
