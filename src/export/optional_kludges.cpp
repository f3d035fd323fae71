#include "export/optional_kludges.h"

#include "export/msgid_store.h"
#include "fidomsg/crc32_text.h"
#include "fidomsg/message_lines.h"
#include "platform/local_time.h"
#include "platform/system.h"

namespace {

// Two digits at text[at], or -1.
int twoDigits(const std::string& text, size_t at) {
  if (at + 1 >= text.size()) return -1;
  char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

std::optional<int> utcOffsetForVelmorDate(const std::string& dateText) {
  int month = twoDigits(dateText, 0), day = twoDigits(dateText, 3), year = twoDigits(dateText, 6);
  int hour = twoDigits(dateText, 9), minute = twoDigits(dateText, 12);
  bool readable = dateText.size() >= 14 && dateText[2] == '/' && dateText[5] == '/' && dateText[8] == ' ' &&
                  dateText[11] == ':' && month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0 &&
                  hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
  // A message whose date is damaged still goes out; the zone in force now is
  // the best guess for it.
  if (!readable) return platform::utcOffsetAt(platform::os().nowNanoseconds() / 1000000000);
  return platform::utcOffsetAtLocalTime(year >= 80 ? 1900 + year : 2000 + year, month, day, hour, minute);
}

uint32_t messageFingerprint(const MessageHeaderRecord& header) {
  std::string identity = header.fromName() + "\r" + header.toName() + "\r" + header.subjectText() + "\r" +
                         header.dateText() + "\r" + std::to_string(header.textOffset()) + " " +
                         std::to_string(header.textLength());
  return crc32Text(identity.c_str());
}

void appendOptionalKludges(OutgoingBody& body, const AreaLink& link, const RunConfig& config,
                           const MessageHeaderRecord& header, MsgidSerials& serials) {
  if (config.msgid) {
    // The serial is reserved even when the line should not fit (a body cut
    // at the area's end), so reservation never depends on the text.
    uint32_t serial = serials.reserveSerial(link.conference, header.msgNumber(), messageFingerprint(header));
    const FidoAddress& own = config.address;
    body.appendKludge(msgidKludge(own.zone, own.net, own.node, own.point, serial));
  }
  if (config.tzutc) {
    std::optional<int> offset = utcOffsetForVelmorDate(header.dateText());
    if (offset) body.appendKludge(tzutcKludge(*offset));
  }
  if (config.charset) body.appendKludge(chrsKludge(link.highAscii != 0));
}
