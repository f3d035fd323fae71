#include "export/outgoing_body.h"

#include <cstring>

#include "fidomsg/message_lines.h"

OutgoingBody::OutgoingBody(char* area, size_t capacity, const std::string& tagline, const std::string& addressText)
    : builder_(area, capacity), tail_(tearLine() + originLine(tagline, addressText)) {}

bool OutgoingBody::append(const char* bytes, size_t count, size_t keepFree) {
  // Once a line did not fit, no later (shorter) line may slip in after it:
  // the text is cut at the last whole line that fits.
  if (cut_ || !builder_.append(std::string_view(bytes, count), keepFree)) {
    cut_ = true;
    return false;
  }
  return true;
}

void OutgoingBody::appendKludge(const std::string& line) { append(line.data(), line.size(), tail_.size()); }

void OutgoingBody::appendHeaderKludges(const StoredMsgHeader& header) {
  appendKludge(intlKludge(header.destZone(), header.destNet(), header.destNode(), header.origZone(), header.origNet(),
                          header.origNode()));
  if (header.destPoint() != 0) appendKludge(toptKludge(header.destPoint()));
  if (header.origPoint() != 0) appendKludge(fmptKludge(header.origPoint()));
  appendKludge(pidKludge());
}

void OutgoingBody::appendLine(const char* line, size_t count, bool highAscii) {
  char buffer[256];
  if (count > maxExportLineLength) count = maxExportLineLength;
  std::memcpy(buffer, line, count);
  // A tear line inside the text would end the message for the programs that
  // read it: "---" alone or followed by a blank becomes "***".
  if ((count == 3 && std::memcmp(buffer, "---", 3) == 0) || (count >= 4 && std::memcmp(buffer, "--- ", 4) == 0))
    std::memcpy(buffer, "***", 3);
  buffer[count++] = '\r';
  buffer[count++] = '\n';
  if (!highAscii) {
    for (size_t i = 0; i < count; ++i) {
      if (static_cast<unsigned char>(buffer[i]) > 127) buffer[i] = '*';
    }
  }
  append(buffer, count, tail_.size());
}

void OutgoingBody::appendVelmorText(const char* text, size_t length, bool highAscii) {
  size_t end = 0;
  while (end < length && text[end] != '\0') ++end;
  size_t start = 0;
  while (start < end && !cut_) {
    const void* found = std::memchr(text + start, '\r', end - start);
    size_t lineEnd = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : end;
    appendLine(text + start, lineEnd - start, highAscii);
    start = lineEnd + 1;
  }
}

void OutgoingBody::finish() {
  // Room for the tail was kept free all along, so it always fits.
  bool textWasCut = cut_;
  cut_ = false;
  append(tail_.data(), tail_.size(), 0);
  cut_ = textWasCut;
}
