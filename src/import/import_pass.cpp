#include "import/import_pass.h"

#include <string>

#include "base/ascii.h"
#include "base/fatal_error.h"
#include "bbsdata/conference_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/high_pointer_file.h"
#include "config/run_config.h"
#include "config/text_routines.h"
#include "fidomsg/date_time.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/message_buffers.h"
#include "fidomsg/stored_message.h"
#include "import/imported_message.h"
#include "import/post_message.h"

namespace {

// A found file is opened under the name it was found by: rebuilt from its
// number, 007.MSG would open 7.MSG, another message or none at all.
std::string storedMessagePath(const std::string& directory, const std::string& foundName) {
  return directory + "\\" + foundName;
}

// Reads the stored message into msgBuffer: false when it is to be passed by
// (a header without text, or a read whose lock never came, which is tried
// again on the next run since its CRC is not entered).
bool readStoredMessage(const std::string& path) {
  if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
  Stream* file = openShared(path, "r+b", ShareMode::DenyNone);
  if (!file) fatalError("Unable to open file: %s!", path.c_str());
  int32_t wanted = importedTextLength(fileLength(file));
  if (wanted == 0) {
    closeStream(file);
    return false;
  }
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
  uint32_t crc = prepareImportedText(msgBuffer->text, bodyBuffer->text);
  if (findInSortedRing(crc) != -1) {
    ++counts.duplicates;
    return;
  }
  // From here on the message counts as seen, whatever the tests below decide.
  addToDupeRing(crc);

  readConferenceRecord(link.conference);
  const ConferenceRecord& conference = conferenceFile.record;
  clearHeader();
  int32_t partsBefore = counts.parts;
  HeaderVerdict verdict = convertImportedMessage(
      msgBuffer->header, msgBuffer->text, bodyBuffer->text, sizeof bodyBuffer->text, link, conference.netmailFlag() != 0,
      conference.networkFlag() != 0, config, headerFile.record, [&posting] { postImportedMessage(posting); });
  if (verdict == HeaderVerdict::MailerReport) ++counts.mailerReports;
  if (verdict == HeaderVerdict::RefusedByAddress) ++counts.refusedByAddress;
  if (verdict != HeaderVerdict::Taken) return;
  if (counts.parts > partsBefore) ++counts.posted;
}

}  // namespace

void importConference(const AreaLink& link, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, const std::vector<std::string>& storedNames) {
  ImportPosting posting;
  posting.conference = link.conference;
  posting.progress = &progress;
  posting.counts = &counts;

  readConferenceRecord(link.conference);
  openHeaderFile(link.conference);
  openHighPointerFile("");
  readHighPointer(link.conference);
  posting.textFile = openMessageTextFile(link.conference);

  progress.importStarted();
  for (const std::string& name : storedNames) {
    // One stray file (NEWS.MSG) must not stop every nightly run: it is left
    // where it lies, for the sysop to see in the log.
    if (!isStoredMessageName(name)) {
      ++counts.strayNames;
      continue;
    }
    ++counts.found;
    importStoredMessage(posting, link, config, name);
  }

  closeHighPointerFile();
  closeStream(posting.textFile);
  closeHeaderFile();
}
