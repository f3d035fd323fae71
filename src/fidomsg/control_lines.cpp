#include "fidomsg/control_lines.h"

#include <cstring>

#include "fidomsg/stored_message.h"

namespace {

// Past the first CR at `from` or later and one LF right after it; the NUL
// when the line has no CR.
const char* pastLineEnd(const char* from) {
  const char* cr = std::strchr(from, '\r');
  if (!cr) return from + std::strlen(from);
  ++cr;
  if (*cr == '\n') ++cr;
  return cr;
}

}  // namespace

void stripControlLines(char* text) {
  // One pass with a read and a write cursor. Removing a line and moving the
  // rest of the text down over it would leave the same bytes at the line
  // start as the read cursor finds here, because every test looks only
  // forward (the one look back, at a bare CR, is below); so the result is
  // the same, in linear time.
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
    if (*read == kludgeStart) {
      read = pastLineEnd(read + 1);
    } else if (std::strncmp(read, "SEEN-BY:", 8) == 0) {
      read = pastLineEnd(read + 8);
    } else {
      const char* end = pastLineEnd(read);
      size_t length = static_cast<size_t>(end - read);
      if (write != read) std::memmove(write, read, length);
      write += length;
      read = end;
    }
  }
  *write = '\0';
  // Surplus blank lines: of two or more CR LF pairs at the end one stays.
  size_t length = static_cast<size_t>(write - text);
  while (length >= 4 && std::memcmp(text + length - 4, "\r\n\r\n", 4) == 0) {
    length -= 2;
    text[length] = '\0';
  }
}
