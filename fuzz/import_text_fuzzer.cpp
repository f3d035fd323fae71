// A stored message as it comes in from the network (the header and the
// text) through the import's own steps (import/imported_message.h): the
// bounded read, the untouched copy, stripping and the CRC, then the header
// conversion for every kind of link and the text cut into Velmor parts.
// Every part handed out is checked.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "fidomsg/message_buffers.h"
#include "fidomsg/stored_message.h"
#include "fuzz_check.h"
#include "import/imported_message.h"
#include "import/text_parts.h"

namespace {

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
  return config;
}

// The same system with neither a fake address nor AKAs: the fake address is
// then 0:0/0.0.
RunConfig makePlainConfig() {
  RunConfig config = makeConfig();
  config.fakeAddressText.clear();
  config.fakeAddress = {};
  config.akaTexts.clear();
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
  const void* nul = std::memchr(body, 0, sizeof(BodyBuffer::text));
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
  static const RunConfig charsetConfig = [] {
    RunConfig config = makeConfig();
    config.charset = true;
    return config;
  }();
  // The run's own buffers, so a step past them is seen.
  static std::unique_ptr<MsgBuffer> message(new MsgBuffer());
  static std::unique_ptr<BodyBuffer> body(new BodyBuffer());

  // As the pass reads a file of this size: a header without text is passed by.
  size_t textLength = static_cast<size_t>(importedTextLength(static_cast<int64_t>(size)));
  if (textLength == 0) return 0;
  std::memcpy(message->header.bytes.data(), data, storedMsgHeaderSize);
  // The import never looks at TimesRead; its low bit picks the configuration.
  const RunConfig& config = (data[StoredMsgHeader::timesReadOffset] & 1) ? plainConfig : fullConfig;
  std::memcpy(message->text, data + storedMsgHeaderSize, textLength);
  message->text[textLength] = '\0';

  prepareImportedText(message->text, body->text);
  const std::string untouched(body->text);
  FUZZ_CHECK(std::strlen(message->text) <= untouched.size());
  const std::string expected = significantBytes(message->text);

  for (int variant = 0; variant < 8; ++variant) {
    AreaLink link;
    link.conference = 1;
    link.highAscii = true;
    link.viaFakeAddress = (variant & 1) != 0;
    link.directory = "C:\\FIDO\\NET";
    bool netmail = (variant & 2) != 0;
    bool network = (variant & 4) != 0;
    // In the run the untouched copy lives in the body buffer until the parts
    // overwrite it.
    std::strcpy(body->text, untouched.c_str());
    MessageHeaderRecord record;
    std::string posted;
    std::vector<int> partLines;
    if (convertImportedMessage(message->header, message->text, body->text, sizeof body->text, link, netmail, network,
                                config, record, [&] { partLines.push_back(checkPart(body->text, posted)); }) != HeaderVerdict::Taken) {
      FUZZ_CHECK(partLines.empty());
      continue;
    }
    checkRecordTexts(record);
    FUZZ_CHECK(record.statusBit(MessageHeaderRecord::networkBit) == (network ? 1 : 0));
    if (netmail || link.viaFakeAddress) FUZZ_CHECK(record.statusBit(MessageHeaderRecord::privateBit) == 1);
    if (!netmail) FUZZ_CHECK(record.fromZone() == 0 && record.toZone() == 0 && record.toPoint() == 0);
    FUZZ_CHECK(!partLines.empty());
    // A part is posted early only when it is full.
    for (size_t i = 0; i + 1 < partLines.size(); ++i) FUZZ_CHECK(partLines[i] == linesPerPart);
    FUZZ_CHECK(posted == expected);
  }

  // CHARSET=YES: a text that declares its character set is converted to
  // CP437 in place before it is wrapped; it never grows, and its parts are
  // wrapped like any other (0x8D is then a letter and stays).
  AreaLink link{1, true, false, "C:\\FIDO\\NET"};
  std::strcpy(body->text, untouched.c_str());
  MessageHeaderRecord record;
  size_t before = std::strlen(message->text);
  auto checkConvertedPart = [&] {
    size_t length = std::strlen(body->text), lineStart = 0;
    for (size_t i = 0; i < length; ++i) {
      FUZZ_CHECK(body->text[i] != '\n');
      if (body->text[i] != '\r') continue;
      FUZZ_CHECK(i > lineStart && i - lineStart <= static_cast<size_t>(velmorLineWidth));
      lineStart = i + 1;
    }
    FUZZ_CHECK(lineStart == length);
  };
  if (convertImportedMessage(message->header, message->text, body->text, sizeof body->text, link, false, true,
                             charsetConfig, record, checkConvertedPart) == HeaderVerdict::Taken) {
    FUZZ_CHECK(std::strlen(message->text) <= before);
    checkRecordTexts(record);
  }
  return 0;
}
