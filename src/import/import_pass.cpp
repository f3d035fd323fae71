#include "import/import_pass.h"

#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/fatal_error.h"
#include "bbsdata/conference_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/velmor_files.h"
#include "config/high_pointer_file.h"
#include "config/run_config.h"
#include "config/text_routines.h"
#include "fidomsg/control_lines.h"
#include "fidomsg/date_time.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/message_buffers.h"
#include "fidomsg/stored_message.h"
#include "import/charset_conversion.h"
#include "import/header_conversion.h"
#include "import/post_message.h"
#include "import/text_parts.h"
#include "platform/system.h"

namespace {

constexpr int32_t maxImportedText = 63999;

// The name a found file is opened under: rebuilt from its number, except that
// a found name differing only in letter case is opened as found.
std::string storedMessagePath(const std::string& directory, const std::string& foundName) {
  std::string rebuilt = std::to_string(storedMessageNumber(foundName)) + ".MSG";
  if (asciiEqualIgnoringCase(rebuilt, foundName)) return directory + "\\" + foundName;
  return directory + "\\" + rebuilt;
}

// Reads the stored message into msgBuffer: false when it is to be passed by
// (a header without text, or a read whose lock never came, which is tried
// again on the next run since its CRC is not entered).
bool readStoredMessage(const std::string& path) {
  if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
  Stream* file = openShared(path, "r+b", ShareMode::DenyNone);
  if (!file) fatalError("Unable to open file: %s!", path.c_str());
  int32_t size = fileLength(file);
  if (size <= static_cast<int32_t>(storedMsgHeaderSize)) {
    closeStream(file);
    return false;
  }
  int32_t wanted = std::min(size - static_cast<int32_t>(storedMsgHeaderSize), maxImportedText);
  msgBuffer->header.clear();
  bool headerRead = lockedRead(msgBuffer->header.bytes.data(), storedMsgHeaderSize, 1, file) == 1;
  size_t textRead = headerRead ? lockedRead(msgBuffer->text, 1, static_cast<size_t>(wanted), file) : 0;
  closeStream(file);
  if (!headerRead || textRead == 0) return false;
  msgBuffer->text[textRead] = '\0';
  return true;
}

void importStoredMessage(ImportPosting& posting, const AreaLink& link, const RunConfig& config,
                         const std::string& foundName) {
  if (!readStoredMessage(storedMessagePath(link.directory, foundName))) return;
  ConferenceCounts& counts = *posting.counts;
  ++counts.read;
  // The untouched text, for the INTL, TOPT and FMPT kludges.
  std::strcpy(bodyBuffer->text, msgBuffer->text);

  stripControlLines(msgBuffer->text);
  uint32_t crc = crc32Text(msgBuffer->text);
  if (findInSortedRing(crc) != -1) {
    ++counts.duplicates;
    return;
  }
  // From here on the message counts as seen, whatever the tests below decide.
  addToDupeRing(crc);

  readConferenceRecord(link.conference);
  const ConferenceRecord& conference = conferenceFile.record;
  clearHeader();
  if (!convertStoredHeader(msgBuffer->header, bodyBuffer->text, link, conference.netmailFlag() != 0,
                           conference.networkFlag() != 0, config, headerFile.record))
    return;
  // After the CRC: a message is known by the text as it came, converted or not.
  bool converted = config.charset && convertDeclaredCharset(msgBuffer->text, bodyBuffer->text, headerFile.record);
  int32_t partsBefore = counts.parts;
  convertTextToParts(msgBuffer->text, bodyBuffer->text, sizeof bodyBuffer->text,
                     [&posting] { postImportedMessage(posting); }, !converted);
  if (counts.parts > partsBefore) ++counts.posted;
}

}  // namespace

void importConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts) {
  ImportPosting posting;
  posting.conference = link.conference;
  posting.progress = &progress;
  posting.counts = &counts;

  readConferenceRecord(link.conference);
  openHeaderFile(link.conference);
  openHighPointerFile("");
  readHighPointer(link.conference);
  posting.textFile = openMessageTextFile(link.conference);

  std::vector<std::string> names = platform::os().findFiles(link.directory + "\\*.MSG");
  progress.importStarted();
  for (const std::string& name : names) importStoredMessage(posting, link, config, name);

  closeHighPointerFile();
  closeStream(posting.textFile);
  closeHeaderFile();
}
