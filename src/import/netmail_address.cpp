#include "import/netmail_address.h"

#include <cstring>
#include <string>

#include "config/text_routines.h"

namespace {

// The number of a TOPT or FMPT kludge begins six bytes after its SOH
// ("\x01TOPT 2"). A kludge cut short at the end of the text has no number;
// reading six bytes on would run past the text's NUL.
void readKludgeNumber(const char* text, const char* kludge, int16_t& value) {
  const char* found = std::strstr(text, kludge);
  if (!found) return;
  const char* number = found + 5;
  if (*number != '\0') ++number;
  value = parseDecimal(number);
}

// The first two tokens after "INTL", separated by blanks and CRs.
void intlTokens(const char* afterKeyword, std::string& first, std::string& second) {
  std::string* targets[] = {&first, &second};
  int index = 0;
  for (const char* p = afterKeyword; *p && index < 2;) {
    while (*p == ' ' || *p == '\r') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\r') ++p;
    if (p == start) break;
    targets[index++]->assign(start, p);
  }
}

}  // namespace

void parseIntlAddress(const char* text, int16_t& zone, int16_t& net, int16_t& node) {
  const char* rest = text;
  if (const char* colon = std::strchr(rest, ':')) {
    zone = parseDecimal(rest);
    rest = colon + 1;
  }
  if (const char* slash = std::strchr(rest, '/')) {
    net = parseDecimal(rest);
    rest = slash + 1;
  }
  node = parseDecimal(rest);
}

bool netmailAddresses(int16_t origNet, int16_t origNode, int16_t destNet, int16_t destNode,
                      const char* unstrippedText, const RunConfig& config, NetmailAddresses& out) {
  const FidoAddress& fake = config.fakeAddress;
  if ((origNet == fake.net && origNode == fake.node) || (destNet == fake.net && destNode == fake.node)) return false;

  out = NetmailAddresses{};
  out.fromZone = config.address.zone;
  out.fromNet = origNet;
  out.fromNode = origNode;
  out.toZone = config.address.zone;
  out.toNet = destNet;
  out.toNode = destNode;

  // Points first: the INTL line never touches them.
  readKludgeNumber(unstrippedText, "\x01TOPT", out.toPoint);
  readKludgeNumber(unstrippedText, "\x01" "FMPT", out.fromPoint);

  if (const char* intl = std::strstr(unstrippedText, "\x01INTL")) {
    std::string destination, origin;
    intlTokens(intl + 5, destination, origin);
    if (!destination.empty()) parseIntlAddress(destination.c_str(), out.toZone, out.toNet, out.toNode);
    if (!origin.empty()) parseIntlAddress(origin.c_str(), out.fromZone, out.fromNet, out.fromNode);
    return true;
  }
  for (size_t i = 0; i < config.akaTexts.size(); ++i) {
    const FidoAddress& aka = config.akas[i];
    if (aka.net == out.toNet && aka.node == out.toNode && aka.point == out.toPoint) {
      out.toZone = aka.zone;
      out.fromZone = aka.zone;
      break;
    }
  }
  return true;
}
