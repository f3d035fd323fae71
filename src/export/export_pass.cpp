#include "export/export_pass.h"

#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "bbsdata/conference_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/velmor_files.h"
#include "config/high_pointer_file.h"
#include "config/run_config.h"
#include "export/msgid_store.h"
#include "export/optional_kludges.h"
#include "export/outgoing_body.h"
#include "fidomsg/control_lines.h"
#include "fidomsg/date_time.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/message_buffers.h"
#include "fidomsg/message_lines.h"
#include "fidomsg/stored_message.h"

namespace {

// The address and attribute rules: ordinary conferences carry only this
// system's net and node on both sides; netmail goes to the header's
// destination; a fake-address link goes privately to the fake address.
void setAddresses(StoredMsgHeader& stored, const MessageHeaderRecord& header, const AreaLink& link,
                  const RunConfig& config, bool netmail) {
  const FidoAddress& own = config.address;
  uint16_t attribute = attributeLocal;
  if (header.statusBit(MessageHeaderRecord::privateBit) || link.viaFakeAddress) attribute |= attributePrivate;
  if (header.statusBit(MessageHeaderRecord::crashBit)) attribute |= attributeCrash;
  FidoAddress orig{0, own.net, own.node, 0};
  FidoAddress dest = orig;
  if (link.viaFakeAddress) {
    orig = own;
    dest = config.fakeAddress;
    attribute |= attributeKillSent;
  } else if (netmail) {
    orig = own;
    dest = FidoAddress{header.toZone(), header.toNet(), header.toNode(), header.toPoint()};
    attribute |= attributeKillSent;
  }
  stored.setOrigZone(orig.zone);
  stored.setOrigNet(orig.net);
  stored.setOrigNode(orig.node);
  stored.setOrigPoint(orig.point);
  stored.setDestZone(dest.zone);
  stored.setDestNet(dest.net);
  stored.setDestNode(dest.node);
  stored.setDestPoint(dest.point);
  stored.setAttribute(static_cast<int16_t>(attribute));
}

void setHeader(StoredMsgHeader& stored, const MessageHeaderRecord& header, const AreaLink& link,
               const RunConfig& config, bool netmail) {
  std::string from = header.fromName();
  // Only the exact word: "SYSOP" or "Sysop Jones" are real names.
  if (from == "Sysop") from = systemFile.record.sysopName();
  stored.setFromUserName(from);
  stored.setToUserName(header.toName());
  stored.setSubject(header.subjectText());
  buildDateTime(header.dateText().c_str(), stored.dateTimeField());
  setAddresses(stored, header, link, config, netmail);
}

void writeKludges(OutgoingBody& body, const StoredMsgHeader& stored) {
  body.appendKludge(intlKludge(stored.destZone(), stored.destNet(), stored.destNode(), stored.origZone(),
                               stored.origNet(), stored.origNode()));
  if (stored.destPoint() != 0) body.appendKludge(toptKludge(stored.destPoint()));
  if (stored.origPoint() != 0) body.appendKludge(fmptKludge(stored.origPoint()));
  body.appendKludge(pidKludge());
}

// Creates the next stored message exclusively: a number that another mail
// program has taken since the directory was searched is passed by, never
// overwritten.
Stream* createStoredMessage(const std::string& directory, int64_t& fileNumber) {
  for (;;) {
    ++fileNumber;
    std::string path = directory + "\\" + std::to_string(fileNumber) + ".MSG";
    if (fileNumber > highestFileNumber)
      fatalError("Echo directory full (message numbers above %lld): %s", static_cast<long long>(highestFileNumber),
                 directory.c_str());
    if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
    platform::OpenStatus status;
    Stream* stream = openShared(path, "w+bx", ShareMode::DenyWrite, &status);
    if (stream) return stream;
    if (status != platform::OpenStatus::Exists) fatalError("Unable to open file: %s!", path.c_str());
  }
}

void exportMessage(const AreaLink& link, const RunConfig& config, bool netmail, int64_t& fileNumber) {
  const MessageHeaderRecord& header = headerFile.record;
  StoredMsgHeader& stored = msgBuffer->header;
  setHeader(stored, header, link, config, netmail);

  Stream* textFile = openMessageTextFile(link.conference);
  OutgoingBody body(msgBuffer->text, sizeof msgBuffer->text, config.tagline, config.addressText);
  writeKludges(body, stored);
  appendOptionalKludges(body, link, config, header);
  size_t length = readMessageText(textFile, header, bodyBuffer->text, sizeof bodyBuffer->text);
  body.appendVelmorText(bodyBuffer->text, length, link.highAscii != 0);
  body.finish();
  closeStream(textFile);

  Stream* file = createStoredMessage(link.directory, fileNumber);
  lockedWrite(stored.bytes.data(), stored.bytes.size(), 1, file);
  lockedWrite(msgBuffer->text, body.length() + 1, 1, file);
  closeStream(file);

  // The file keeps its kludges; the ring gets the hash of the text without them.
  stripControlLines(msgBuffer->text);
  addToDupeRing(crc32Text(msgBuffer->text));
}

}  // namespace

void exportConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts) {
  int16_t conference = link.conference;
  // 1.MSG is the mail programs' high-water mark and never sent: numbering
  // starts at 2 in an empty directory.
  int64_t fileNumber = std::max<int64_t>(highestStoredMessageNumber(link.directory), 1);

  readConferenceRecord(conference);
  bool netmail = conferenceFile.record.netmailFlag() != 0;
  openHeaderFile(conference);
  openHighPointerFile("");
  readHighPointer(conference);
  int16_t records = usableHeaderCount();

  progress.exportStarted();
  int16_t start = findFirstHeaderFrom(highPointer);
  for (int32_t k = start; start != -1 && k <= records; ++k) {
    msgBuffer->header.clear();
    readHeader(k);
    const MessageHeaderRecord& header = headerFile.record;
    if (header.msgNumber() <= highPointer) continue;
    // The pointer moves past every message looked at, and is on disk before
    // the message is tested or written.
    highPointer = header.msgNumber();
    writeHighPointer(conference);
    flushHighPointerFile();
    bool wanted = !header.statusBit(MessageHeaderRecord::noExportBit) &&
                  (header.statusBit(MessageHeaderRecord::networkBit) || netmail);
    if (!wanted) continue;
    ++counts.exported;
    progress.exported(counts.exported);
    exportMessage(link, config, netmail, fileNumber);
  }
  closeHighPointerFile();
  closeHeaderFile();
  closeMsgidStore();
}
