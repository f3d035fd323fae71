// The netmail address reading on any text: parseIntlAddress on the text as
// one token, and netmailAddresses with header numbers taken from the first
// eight bytes and the rest as the unstripped message text.

#include <cstdint>
#include <cstring>
#include <memory>

#include "config/run_config.h"
#include "fuzz_check.h"
#include "import/netmail_address.h"

namespace {

constexpr int16_t untouched = 0x5A5A;

RunConfig makeConfig() {
  RunConfig config;
  config.address = {2, 250, 1, 0};
  config.fakeAddress = {2, 250, 99, 0};
  config.akas[0] = {1, 234, 5, 0};
  config.akas[1] = {2, 250, 10, 1};
  config.akas[2] = {3, 633, 2, 0};
  config.akaTexts = {"1:234/5", "2:250/10.1", "3:633/2"};
  return config;
}

int16_t load16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

// A part whose separator is missing keeps the value it had.
void checkIntl(const char* text) {
  int16_t zone = untouched, net = untouched, node = untouched;
  parseIntlAddress(text, zone, net, node);
  const char* colon = std::strchr(text, ':');
  if (!colon) FUZZ_CHECK(zone == untouched);
  const char* rest = colon ? colon + 1 : text;
  if (!std::strchr(rest, '/')) FUZZ_CHECK(net == untouched);
}

void checkNetmail(const uint8_t* numbers, const char* text, const RunConfig& config) {
  int16_t origNet = load16(numbers), origNode = load16(numbers + 2);
  int16_t destNet = load16(numbers + 4), destNode = load16(numbers + 6);
  NetmailAddresses out;
  bool taken = netmailAddresses(origNet, origNode, destNet, destNode, text, config, out);
  bool fake = (origNet == config.fakeAddress.net && origNode == config.fakeAddress.node) ||
              (destNet == config.fakeAddress.net && destNode == config.fakeAddress.node);
  FUZZ_CHECK(taken == !fake);
  if (!taken) return;
  if (!std::strstr(text, "\x01TOPT")) FUZZ_CHECK(out.toPoint == 0);
  if (!std::strstr(text, "\x01" "FMPT")) FUZZ_CHECK(out.fromPoint == 0);
  if (std::strstr(text, "\x01INTL")) return;
  FUZZ_CHECK(out.fromNet == origNet && out.fromNode == origNode);
  FUZZ_CHECK(out.toNet == destNet && out.toNode == destNode);
  FUZZ_CHECK(out.fromZone == out.toZone);
  bool knownZone = out.toZone == config.address.zone;
  for (size_t i = 0; i < config.akaTexts.size(); ++i) knownZone = knownZone || out.toZone == config.akas[i].zone;
  FUZZ_CHECK(knownZone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RunConfig config = makeConfig();
  // Exact-size copies, so a read past the NUL is seen.
  std::unique_ptr<char[]> whole(new char[size + 1]);
  std::memcpy(whole.get(), data, size);
  whole[size] = '\0';
  checkIntl(whole.get());

  if (size < 8) return 0;
  std::unique_ptr<char[]> text(new char[size - 8 + 1]);
  std::memcpy(text.get(), data + 8, size - 8);
  text[size - 8] = '\0';
  checkNetmail(data, text.get(), config);
  return 0;
}
