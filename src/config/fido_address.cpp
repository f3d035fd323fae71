/*
 * Splits zone:net/node[.point] text into four numbers by finding its separators from left to
 * right. The bool form hands a fault back as text, so a caller can collect several; the other form
 * calls it and ends the run when it fails.
 */
#include <cstring>

#include "base/fatal_error.h"
#include "config/run_config.h"
#include "config/text_routines.h"

namespace {

const char* kindName(AddressKind kind) {
  switch (kind) {
    case AddressKind::Address: return "address";
    case AddressKind::FakeAddress: return "fakeaddress";
    case AddressKind::Aka: break;
  }
  return "aka";
}

}  // namespace

// zone:net/node[.point]; whatever follows the last number (a domain, blanks)
// is ignored, and no part is range-checked.
bool parseFidoAddress(const std::string& text, AddressKind kind, FidoAddress& address, std::string& fault) {
  const char* start = text.c_str();
  address = FidoAddress{};
  address.zone = parseDecimal(start);
  const char* colon = std::strchr(start, ':');
  // The slash is looked for behind the colon, so 1/2:3 counts as having no node: its one slash
  // stands before the colon.
  const char* slash = colon != nullptr ? std::strchr(colon + 1, '/') : nullptr;
  if (slash == nullptr) {
    fault = std::string(colon == nullptr ? "Net" : "Node") + " not specified in " + kindName(kind) + ": zone:net/node!";
    address = FidoAddress{};
    return false;
  }
  address.net = parseDecimal(colon + 1);
  address.node = parseDecimal(slash + 1);
  const char* dot = std::strchr(slash + 1, '.');
  address.point = dot != nullptr ? parseDecimal(dot + 1) : 0;
  return true;
}

FidoAddress parseFidoAddress(const std::string& text, AddressKind kind) {
  FidoAddress address;
  std::string fault;
  if (!parseFidoAddress(text, kind, address, fault)) fatalError("%s", fault.c_str());
  return address;
}
