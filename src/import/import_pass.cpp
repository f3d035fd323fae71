#include "import/import_pass.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "bbsdata/conference_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/velmor_files.h"
#include "config/high_pointer_file.h"
#include "config/run_config.h"
#include "config/text_routines.h"
#include "display/progress_screen.h"
#include "export/echo_directory.h"
#include "fidomsg/control_lines.h"
#include "fidomsg/date_time.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/message_buffers.h"
#include "fidomsg/stored_message.h"
#include "import/netmail_address.h"
#include "import/post_message.h"
#include "import/text_parts.h"
#include "platform/system.h"
#include "run/fatal_error.h"

namespace {

constexpr size_t storedHeaderSize = 190;
constexpr int32_t maxImportedText = 63999;
constexpr size_t keptNameLength = 31;
constexpr size_t keptSubjectLength = 41;

// A header text field cut at `keep` characters, trimmed and in proper case.
std::string cleanedField(const uint8_t* field, size_t width, size_t keep) {
  char text[128] = {};
  size_t length = 0;
  while (length < keep && length < width && field[length] != 0) ++length;
  std::memcpy(text, field, length);
  trimSpaces(text);
  properCase(text);
  return text;
}

bool writtenByMailProgram(const std::string& fromName) {
  return strncasecmp(fromName.c_str(), "Tosscan", 7) == 0 || strncasecmp(fromName.c_str(), "ConfMail", 8) == 0 ||
         strncasecmp(fromName.c_str(), "ARCmail", 7) == 0;
}

// The name a found file is opened under: rebuilt from its number, except that
// a found name differing only in letter case is opened as found.
std::string storedMessagePath(const std::string& directory, const std::string& foundName) {
  std::string rebuilt = std::to_string(storedMessageNumber(foundName)) + ".MSG";
  if (strcasecmp(rebuilt.c_str(), foundName.c_str()) == 0) return directory + "\\" + foundName;
  return directory + "\\" + rebuilt;
}

// Reads the stored message into msgBuffer: false when it is to be passed by
// (a header without text, or a read whose lock never came, which is tried
// again on the next run since its CRC is not entered).
bool readStoredMessage(const std::string& path) {
  Stream* file = openShared(path, "r+b", ShareMode::DenyNone);
  if (!file) fatalError("Unable to open file: %s!", path.c_str());
  int32_t size = fileLength(file);
  if (size <= static_cast<int32_t>(storedHeaderSize)) {
    closeStream(file);
    return false;
  }
  int32_t wanted = std::min(size - static_cast<int32_t>(storedHeaderSize), maxImportedText);
  msgBuffer->header.clear();
  bool headerRead = lockedRead(msgBuffer->header.bytes.data(), storedHeaderSize, 1, file) == 1;
  size_t textRead = headerRead ? lockedRead(msgBuffer->text, 1, static_cast<size_t>(wanted), file) : 0;
  closeStream(file);
  if (!headerRead || textRead == 0) return false;
  msgBuffer->text[textRead] = '\0';
  return true;
}

// Converts the stored header into headerFile.record; false when the message
// does not belong in the conference.
bool convertHeader(const AreaLink& link, bool netmail, bool network) {
  StoredMsgHeader& stored = msgBuffer->header;
  MessageHeaderRecord& record = headerFile.record;
  clearHeader();

  std::string from = cleanedField(stored.fromUserNameField(), StoredMsgHeader::nameWidth, keptNameLength);
  if (writtenByMailProgram(from)) return false;
  record.setFromName(from);
  record.setToName(cleanedField(stored.toUserNameField(), StoredMsgHeader::nameWidth, keptNameLength));
  record.setSubjectText(cleanedField(stored.subjectField(), StoredMsgHeader::subjectWidth, keptSubjectLength));
  char dateText[15];
  dateTextFromDateTime(stored.dateTimeField(), dateText);
  record.setDateText(dateText);

  record.setStatusBit(MessageHeaderRecord::networkBit, network);
  record.setStatusBit(1, 0);
  record.setStatusBit(5, 0);

  if (netmail) {
    NetmailAddresses a;
    if (!netmailAddresses(stored.origNet(), stored.origNode(), stored.destNet(), stored.destNode(), bodyBuffer->text,
                          runConfig, a))
      return false;
    record.setFromZone(a.fromZone);
    record.setFromNet(a.fromNet);
    record.setFromNode(a.fromNode);
    record.setFromPoint(a.fromPoint);
    record.setToZone(a.toZone);
    record.setToNet(a.toNet);
    record.setToNode(a.toNode);
    record.setToPoint(a.toPoint);
  }

  uint16_t attribute = static_cast<uint16_t>(stored.attribute());
  if (link.viaFakeAddress) {
    if (stored.origNet() != runConfig.fakeAddress.net || stored.origNode() != runConfig.fakeAddress.node) return false;
    attribute |= attributePrivate;
  }
  record.setStatusBit(MessageHeaderRecord::privateBit, (attribute & attributePrivate) || netmail);
  record.setStatusBit(MessageHeaderRecord::noExportBit, 0);
  record.setAuxText("");
  return true;
}

void importStoredMessage(ImportPosting& posting, const AreaLink& link, const std::string& foundName) {
  if (!readStoredMessage(storedMessagePath(link.directory, foundName))) return;
  // The untouched text, for the INTL, TOPT and FMPT kludges.
  std::strcpy(bodyBuffer->text, msgBuffer->text);

  stripControlLines(msgBuffer->text);
  uint32_t crc = crc32Text(msgBuffer->text);
  if (findInSortedRing(crc) != -1) return;
  // From here on the message counts as seen, whatever the tests below decide.
  addToDupeRing(crc);

  readConferenceRecord(link.conference);
  const ConferenceRecord& conference = conferenceFile.record;
  if (!convertHeader(link, conference.netmailFlag() != 0, conference.networkFlag() != 0)) return;
  convertTextToParts(msgBuffer->text, bodyBuffer->text, sizeof bodyBuffer->text,
                     [&posting] { postImportedMessage(posting); });
}

}  // namespace

void importConference(int16_t linkIndex) {
  const AreaLink& link = runConfig.links[static_cast<size_t>(linkIndex)];
  ImportPosting posting;
  posting.linkIndex = linkIndex;

  readConferenceRecord(link.conference);
  openHeaderFile(link.conference);
  openHighPointerFile("");
  readHighPointer(link.conference);
  posting.textFile = openMessageTextFile(link.conference);

  std::vector<std::string> names = platform::os().findFiles(link.directory + "\\*.MSG");
  progressPrintf("%10d", posting.imported);
  for (const std::string& name : names) importStoredMessage(posting, link, name);

  closeHighPointerFile();
  closeStream(posting.textFile);
  closeHeaderFile();
}
