/*
 * Builds the record in steps and stops at the first one that rules the message out. The sender's
 * name is tested before anything is stored, so a mailer's report leaves the record untouched. An
 * address refusal comes after names, subject, date and some status bits are in, so the record is
 * complete only when the verdict is Taken.
 */
#include "import/header_conversion.h"

#include <cstring>
#include <string>

#include "base/ascii.h"
#include "config/text_routines.h"
#include "fidomsg/date_time.h"
#include "import/netmail_address.h"

namespace {

constexpr size_t keptNameLength = 31;
constexpr size_t keptSubjectLength = 41;

// A header text field cut at `keep` characters, trimmed and in proper case.
std::string cleanedField(const uint8_t* field, size_t width, size_t keep) {
  char text[128] = {};
  // The cut comes before the trimming, so leading blanks count towards the limit. The width bounds
  // the loop for a field without a NUL, and the zeroed buffer, longer than either limit, supplies
  // the terminator.
  size_t length = 0;
  while (length < keep && length < width && field[length] != 0) ++length;
  std::memcpy(text, field, length);
  trimSpaces(text);
  properCase(text);
  return text;
}

// Compares beginnings, so a version after the program's name still matches. Case must be ignored
// because the name arrives in proper case, with ConfMail already turned into Confmail.
bool writtenByMailProgram(const std::string& fromName) {
  return asciiStartsWithIgnoringCase(fromName, "Tosscan") || asciiStartsWithIgnoringCase(fromName, "ConfMail") ||
         asciiStartsWithIgnoringCase(fromName, "ARCmail");
}

}  // namespace

HeaderVerdict convertStoredHeader(const StoredMsgHeader& stored, const char* unstrippedText, const AreaLink& link, bool netmail,
                         bool network, const RunConfig& config, MessageHeaderRecord& record) {
  std::string from = cleanedField(stored.fromUserNameField(), StoredMsgHeader::nameWidth, keptNameLength);
  if (writtenByMailProgram(from)) return HeaderVerdict::MailerReport;
  record.setFromName(from);
  record.setToName(cleanedField(stored.toUserNameField(), StoredMsgHeader::nameWidth, keptNameLength));
  record.setSubjectText(cleanedField(stored.subjectField(), StoredMsgHeader::subjectWidth, keptSubjectLength));
  // Filled in place, all 15 bytes: a DateTime with NULs where the day or the
  // year stand gives a field with NULs inside, and storing it as a text would
  // drop everything after the first of them.
  dateTextFromDateTime(stored.dateTimeField(), record.dateTextField());

  record.setStatusBit(MessageHeaderRecord::networkBit, network);
  record.setStatusBit(1, 0);
  record.setStatusBit(5, 0);

  if (netmail) {
    NetmailAddresses a;
    if (!netmailAddresses(stored.origNet(), stored.origNode(), stored.destNet(), stored.destNode(), unstrippedText, config,
                          a))
      return HeaderVerdict::RefusedByAddress;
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
  // Only net and node are compared, not zone or point. The private bit is forced in the local copy
  // and reaches the record through the status bit below.
  if (link.viaFakeAddress) {
    if (stored.origNet() != config.fakeAddress.net || stored.origNode() != config.fakeAddress.node)
      return HeaderVerdict::RefusedByAddress;
    attribute |= attributePrivate;
  }
  record.setStatusBit(MessageHeaderRecord::privateBit, (attribute & attributePrivate) || netmail);
  record.setStatusBit(MessageHeaderRecord::noExportBit, 0);
  record.setAuxText("");
  return HeaderVerdict::Taken;
}

