// The text of an outgoing stored message, built in the text area of the
// message buffer: kludge lines, the Velmor lines rewritten with CR LF, the
// tear line and the origin line, NUL-terminated. Nothing is ever written
// past the area: room for the tear and origin lines is kept from the start,
// and a text that would outgrow the area is cut at the last whole line that
// fits.
#pragma once

#include <cstddef>
#include <string>

#include "fidomsg/body_builder.h"
#include "fidomsg/stored_message.h"

class OutgoingBody {
 public:
  OutgoingBody(char* area, size_t capacity, const std::string& tagline, const std::string& addressText);

  // The kludges for the header's addresses: INTL always (zones of 0
  // included), TOPT and FMPT only for points other than 0, then PID.
  void appendHeaderKludges(const StoredMsgHeader& header);
  void appendKludge(const std::string& line);
  // Every CR-terminated line of a Velmor text (up to its NUL or `length`
  // bytes), and a last line without CR as well, so it is not lost.
  void appendVelmorText(const char* text, size_t length, bool highAscii);
  // The tear and origin lines.
  void finish();

  size_t length() const { return builder_.length(); }
  bool wasCut() const { return cut_; }

 private:
  bool append(const char* bytes, size_t count, size_t keepFree);
  void appendLine(const char* line, size_t count, bool highAscii);

  BodyBuilder builder_;
  std::string tail_;  // tear and origin lines
  bool cut_ = false;
};

// Lines are rewritten in a 256-byte line buffer: at most this many
// characters of a line, then CR LF and a NUL. A longer line is cut here.
constexpr size_t maxExportLineLength = 253;
