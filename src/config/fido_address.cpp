#include <cstring>

#include "base/fatal_error.h"
#include "config/run_config.h"
#include "config/text_routines.h"

namespace {

[[noreturn]] void netMissing(AddressKind kind) {
  switch (kind) {
    case AddressKind::Address: fatalError("Net not specified in address: zone:net/node!");
    case AddressKind::FakeAddress: fatalError("Net not specified in fakeaddress: zone:net/node!");
    case AddressKind::Aka: break;
  }
  fatalError("Net not specified in aka: zone:net/node!");
}

[[noreturn]] void nodeMissing(AddressKind kind) {
  switch (kind) {
    case AddressKind::Address: fatalError("Node not specified in address: zone:net/node!");
    case AddressKind::FakeAddress: fatalError("Node not specified in fakeaddress: zone:net/node!");
    case AddressKind::Aka: break;
  }
  fatalError("Node not specified in aka: zone:net/node!");
}

}  // namespace

// zone:net/node[.point]; whatever follows the last number (a domain, blanks)
// is ignored, and no part is range-checked.
FidoAddress parseFidoAddress(const std::string& text, AddressKind kind) {
  const char* start = text.c_str();
  FidoAddress address;
  address.zone = parseDecimal(start);
  const char* colon = std::strchr(start, ':');
  if (colon == nullptr) netMissing(kind);
  address.net = parseDecimal(colon + 1);
  const char* slash = std::strchr(colon + 1, '/');
  if (slash == nullptr) nodeMissing(kind);
  address.node = parseDecimal(slash + 1);
  const char* dot = std::strchr(slash + 1, '.');
  address.point = dot != nullptr ? parseDecimal(dot + 1) : 0;
  return address;
}
