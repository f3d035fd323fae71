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
#include "import/header_conversion.h"
#include "import/post_message.h"
#include "import/text_parts.h"
#include "platform/system.h"
#include "sharedio/stop_point.h"

StillWritingRule& stillWritingRule() {
  static StillWritingRule rule;
  return rule;
}

namespace {

constexpr int32_t maxImportedText = 63999;

// The name a found file is opened under: rebuilt from its number, except that
// a found name differing only in letter case is opened as found.
std::string storedMessagePath(const std::string& directory, const std::string& foundName) {
  std::string rebuilt = std::to_string(storedMessageNumber(foundName)) + ".MSG";
  if (asciiEqualIgnoringCase(rebuilt, foundName)) return directory + "\\" + foundName;
  return directory + "\\" + rebuilt;
}

bool sameFile(const platform::FileFacts& before, const platform::FileFacts& after) {
  return before.ok && after.ok && before.size == after.size && before.modifiedNanoseconds == after.modifiedNanoseconds;
}

// Whether the file's last byte is the NUL that ends a whole stored message;
// the text read holds it unless the file is longer than what is read.
bool endsInNul(Stream* file, int64_t size, size_t textRead, size_t wanted) {
  if (textRead == wanted && static_cast<int64_t>(storedMsgHeaderSize + wanted) == size)
    return msgBuffer->text[textRead - 1] == '\0';
  char last = 1;
  return file->seek(size - 1, platform::SeekFrom::Start) && lockedRead(&last, 1, 1, file) == 1 && last == '\0';
}

bool recentlyModified(const platform::FileFacts& facts) {
  const StillWritingRule& rule = stillWritingRule();
  int64_t now = rule.clock ? rule.clock() : platform::os().nowNanoseconds();
  return now - facts.modifiedNanoseconds < rule.quietSeconds * 1000000000;
}

enum class ReadResult { Read, PassedBy, StillBeingWritten };

// Reads the stored message into msgBuffer. PassedBy for a header without
// text, or a read whose lock never came (tried again on the next run since
// its CRC is not entered); StillBeingWritten for a file another program is
// still writing (see StillWritingRule).
ReadResult readStoredMessage(const std::string& path) {
  if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
  Stream* file = openShared(path, "r+b", ShareMode::DenyNone);
  if (!file) fatalError("Unable to open file: %s!", path.c_str());
  platform::FileFacts before = file->facts();
  int64_t size = before.ok ? before.size : fileLength(file);
  if (size <= static_cast<int64_t>(storedMsgHeaderSize)) {
    closeStream(file);
    // A tosser that has created the file and not yet written it.
    return before.ok && recentlyModified(before) ? ReadResult::StillBeingWritten : ReadResult::PassedBy;
  }
  size_t wanted = static_cast<size_t>(std::min<int64_t>(size - static_cast<int64_t>(storedMsgHeaderSize), maxImportedText));
  msgBuffer->header.clear();
  bool headerRead = lockedRead(msgBuffer->header.bytes.data(), storedMsgHeaderSize, 1, file) == 1;
  size_t textRead = headerRead ? lockedRead(msgBuffer->text, 1, wanted, file) : 0;
  bool whole = textRead > 0 && endsInNul(file, size, textRead, wanted);
  platform::FileFacts after = file->facts();
  closeStream(file);
  if (!headerRead || textRead == 0) return ReadResult::PassedBy;
  if (!sameFile(before, after) || (!whole && recentlyModified(after))) return ReadResult::StillBeingWritten;
  msgBuffer->text[textRead] = '\0';
  return ReadResult::Read;
}

void importStoredMessage(ImportPosting& posting, const AreaLink& link, const RunConfig& config,
                         const std::string& foundName) {
  ConferenceCounts& counts = *posting.counts;
  ReadResult read = readStoredMessage(storedMessagePath(link.directory, foundName));
  if (read == ReadResult::StillBeingWritten) ++counts.stillBeingWritten;
  if (read != ReadResult::Read) return;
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
  if (convertStoredHeader(msgBuffer->header, bodyBuffer->text, link, conference.netmailFlag() != 0,
                          conference.networkFlag() != 0, config, headerFile.record)) {
    int32_t partsBefore = counts.parts;
    convertTextToParts(msgBuffer->text, bodyBuffer->text, sizeof bodyBuffer->text,
                       [&posting] { postImportedMessage(posting); });
    if (counts.parts > partsBefore) ++counts.posted;
  }
  // On disk right after the last part is posted: a crash before this write
  // is the one way a message gets posted twice.
  storeDupeRingEntry();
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
  for (const std::string& name : names) {
    importStoredMessage(posting, link, config, name);
    endRunIfStopRequested();
  }

  // The pass's postings reach the disk before the ring's last save does, so
  // a power cut costs at most what the conference in hand had not synced.
  posting.textFile->syncData();
  if (headerFile.stream) headerFile.stream->syncData();
  syncHighPointerFile();
  closeHighPointerFile();
  closeStream(posting.textFile);
  closeHeaderFile();
}
