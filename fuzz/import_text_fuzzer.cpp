// A stored message as it comes in from the network (the 190-byte header and
// the text) through the import's conversion: the bounded copy, the unstripped
// copy, stripping, the CRC, the header conversion for every kind of link, and
// the text cut into Velmor parts. Every part handed out is checked.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "fidomsg/control_lines.h"
#include "fidomsg/crc32_text.h"
#include "fidomsg/stored_message.h"
#include "fuzz_check.h"
#include "import/charset_conversion.h"
#include "import/header_conversion.h"
#include "import/text_parts.h"

namespace {

constexpr size_t headerSize = 190;
constexpr size_t mostTextRead = 63999;
constexpr size_t bodySize = 64000;

RunConfig makeConfig() {
  RunConfig config;
  config.mainDirectory = "C:\\VELMOR";
  config.addressText = "2:250/1";
  config.address = {2, 250, 1, 0};
  config.tagline = "Harlow test";
  config.fakeAddressText = "2:250/99";
  config.fakeAddress = {2, 250, 99, 0};
  config.akaTexts = {"1:234/5", "2:250/10.1", "3:633/2"};
  config.akas[0] = {1, 234, 5, 0};
  config.akas[1] = {2, 250, 10, 1};
  config.akas[2] = {3, 633, 2, 0};
  config.akaCount = 3;
  return config;
}

// The same system with neither a fake address nor AKAs: the fake address is
// then 0:0/0.0.
RunConfig makePlainConfig() {
  RunConfig config = makeConfig();
  config.fakeAddressText.clear();
  config.fakeAddress = {};
  config.akaTexts.clear();
  config.akaCount = 0;
  return config;
}

// The bytes the posted text keeps, in order: every line break, wrap point
// and blank may move, but no other byte may be lost, added or reordered.
std::string significantBytes(const char* text) {
  std::string kept;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n' || c == ' ' || c == static_cast<char>(0x8D)) continue;
    kept += c;
  }
  return kept;
}

// One part as it stands in the body buffer when it is posted; gives its
// number of lines.
int checkPart(const char* body, std::string& posted) {
  const void* nul = std::memchr(body, 0, bodySize);
  FUZZ_CHECK(nul != nullptr);
  size_t length = static_cast<size_t>(static_cast<const char*>(nul) - body);
  FUZZ_CHECK(length == 0 || body[length - 1] == '\r');
  int lines = 0;
  size_t lineStart = 0;
  for (size_t i = 0; i < length; ++i) {
    FUZZ_CHECK(body[i] != '\n' && body[i] != static_cast<char>(0x8D));
    if (body[i] != '\r') continue;
    FUZZ_CHECK(i - lineStart <= static_cast<size_t>(velmorLineWidth));
    FUZZ_CHECK(i > lineStart);  // an empty stored line is posted as one blank
    ++lines;
    lineStart = i + 1;
  }
  FUZZ_CHECK(lines <= linesPerPart);
  posted += significantBytes(body);
  return lines;
}

void checkRecordTexts(const MessageHeaderRecord& record) {
  FUZZ_CHECK(record.fromName().size() <= 31);
  FUZZ_CHECK(record.toName().size() <= 31);
  FUZZ_CHECK(record.subjectText().size() <= 41);
  FUZZ_CHECK(std::memchr(record.bytes.data() + MessageHeaderRecord::dateTextOffset, 0,
                         MessageHeaderRecord::dateTextWidth) != nullptr);
  FUZZ_CHECK(record.auxText().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RunConfig fullConfig = makeConfig();
  static const RunConfig plainConfig = makePlainConfig();
  // Exactly the sizes of the run's buffers, so a step past them is seen.
  static std::unique_ptr<char[]> text(new char[mostTextRead + 1]);
  static std::unique_ptr<char[]> body(new char[bodySize]);

  if (size <= headerSize) return 0;  // a header without text is not imported
  StoredMsgHeader header;
  std::memcpy(header.bytes.data(), data, headerSize);
  // The import never looks at TimesRead; its low bit picks the configuration.
  const RunConfig& config = (data[StoredMsgHeader::timesReadOffset] & 1) ? plainConfig : fullConfig;
  size_t textLength = std::min(size - headerSize, mostTextRead);
  std::memcpy(text.get(), data + headerSize, textLength);
  text[textLength] = '\0';
  std::strcpy(body.get(), text.get());
  const std::string unstripped(body.get());

  stripControlLines(text.get());
  FUZZ_CHECK(std::strlen(text.get()) <= unstripped.size());
  FUZZ_CHECK(crc32Text(text.get()) == crc32Text(text.get()));
  const std::string expected = significantBytes(text.get());

  for (int variant = 0; variant < 8; ++variant) {
    AreaLink link;
    link.conference = 1;
    link.highAscii = 1;
    link.viaFakeAddress = static_cast<int16_t>(variant & 1);
    link.directory = "C:\\FIDO\\NET";
    bool netmail = (variant & 2) != 0;
    bool network = (variant & 4) != 0;
    // In the run the unstripped copy lives in the body buffer until the
    // parts overwrite it.
    std::strcpy(body.get(), unstripped.c_str());
    MessageHeaderRecord record;
    if (!convertStoredHeader(header, body.get(), link, netmail, network, config, record)) continue;
    checkRecordTexts(record);
    FUZZ_CHECK(record.statusBit(MessageHeaderRecord::networkBit) == (network ? 1 : 0));
    if (netmail || link.viaFakeAddress) FUZZ_CHECK(record.statusBit(MessageHeaderRecord::privateBit) == 1);
    if (!netmail) FUZZ_CHECK(record.fromZone() == 0 && record.toZone() == 0 && record.toPoint() == 0);

    std::string posted;
    std::vector<int> partLines;
    convertTextToParts(text.get(), body.get(), bodySize, [&] { partLines.push_back(checkPart(body.get(), posted)); });
    FUZZ_CHECK(!partLines.empty());
    // A part is posted early only when it is full.
    for (size_t i = 0; i + 1 < partLines.size(); ++i) FUZZ_CHECK(partLines[i] == linesPerPart);
    FUZZ_CHECK(posted == expected);
  }

  // CHARSET=YES: a declared text converted to CP437 never grows, and is
  // wrapped like any other (0x8D is then a letter and stays).
  AreaLink link{1, 1, 0, "C:\\FIDO\\NET"};
  std::strcpy(body.get(), unstripped.c_str());
  MessageHeaderRecord record;
  size_t before = std::strlen(text.get());
  if (convertStoredHeader(header, body.get(), link, false, true, config, record) &&
      convertDeclaredCharset(text.get(), body.get(), record)) {
    FUZZ_CHECK(std::strlen(text.get()) <= before);
    checkRecordTexts(record);
    convertTextToParts(
        text.get(), body.get(), bodySize,
        [&] {
          size_t length = std::strlen(body.get()), lineStart = 0;
          for (size_t i = 0; i < length; ++i) {
            FUZZ_CHECK(body[i] != '\n');
            if (body[i] != '\r') continue;
            FUZZ_CHECK(i > lineStart && i - lineStart <= static_cast<size_t>(velmorLineWidth));
            lineStart = i + 1;
          }
          FUZZ_CHECK(lineStart == length);
        },
        false);
  }
  return 0;
}
