/*
 * Sizes, fingerprints and converts one stored message in memory; prepareImportedText must run
 * first, because convertImportedMessage expects its untouched copy in body.
 */
#include "import/imported_message.h"

#include <algorithm>
#include <cstring>

#include "fidomsg/control_lines.h"
#include "fidomsg/crc32_text.h"
#include "import/charset_conversion.h"
#include "import/text_parts.h"

int32_t importedTextLength(int64_t fileSize) {
  if (fileSize <= static_cast<int64_t>(storedMsgHeaderSize)) return 0;
  // The minimum is taken in 64 bits, so a file of several gigabytes is capped before the narrowing
  // cast and cannot wrap.
  return static_cast<int32_t>(std::min<int64_t>(fileSize - static_cast<int64_t>(storedMsgHeaderSize), maxImportedText));
}

uint32_t prepareImportedText(char* text, char* untouched) {
  // Copied before the stripping, which edits text in place and would lose the kludges.
  std::strcpy(untouched, text);
  stripControlLines(text);
  return crc32Text(text);
}

HeaderVerdict convertImportedMessage(const StoredMsgHeader& header, char* text, char* body, size_t bodyCapacity,
                                     const AreaLink& link, bool netmail, bool network, const RunConfig& config,
                                     MessageHeaderRecord& record, const std::function<void()>& postPart) {
  HeaderVerdict verdict = convertStoredHeader(header, body, link, netmail, network, config, record);
  if (verdict != HeaderVerdict::Taken) return verdict;
  // The declaration is read from the untouched text, still in body.
  bool converted = config.charset && convertDeclaredCharset(text, body, record);
  // Comes last: the parts overwrite body, and postPart posts the record filled above.
  convertTextToParts(text, body, bodyCapacity, postPart, !converted);
  return verdict;
}
