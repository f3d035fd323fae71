// The crash protocol of the export: how a local message goes out whole,
// once, and never comes back in. This is the one telling of it; the README,
// docs/reliability.md, msgid_store.h and dupe_ring.h point here.
//
// A tosser may scan the echo directory at any moment, and the run may be
// killed at any moment, or the power may go. So a stored message is never
// written under its N.msg name: it is written whole (header, text and NUL in
// one write) under a hidden temporary name that carries the conference and
// the Velmor message number (temporary_name.h) and that no tosser opens, and
// then published: a hard link to the next free N.msg, which either makes the
// whole file visible under that name or fails with EEXIST, when the next
// number is tried. Nothing ever overwrites a file.
//
// A batch (at most `batchSize` messages; the syncs cost a few hundred
// microseconds each, so they are paid once a batch). What is on disk after
// each step:
//
//   1. per message, in Velmor order: its MSGID serial is reserved in
//      MSGID.DAT (with MSGID=YES: the message's record written, a new block
//      of serials synced before its first serial is used, msgid_store.h);
//      its temporary written whole and kept open; its text's CRC entered
//      into the ring and that slot and the next-slot index written in place
//      (dupe_ring.h). On disk: temporaries with one link each, ring slots
//      and MSGID records in the page cache; nothing published, the pointer
//      where the last batch left it.
//   2. the temporaries fdatasync'ed (the first sync commits them all).
//   3. MSGID.DAT synced, then the ring synced: every CRC and serial of the
//      batch is on disk before any of its files can be seen.
//   4. the temporaries published in ascending order: each has two links
//      (its temporary name and its N.msg).
//   5. the echo directory synced: the links are on disk.
//   6. the pointer in HARLOW.HGH moved past the batch, written and synced.
//   7. the temporaries removed: each N.msg is left with one link.
//
// A message not to be exported only moves the pointer (in memory and on
// disk, not synced: losing that write costs only a second look); inside a
// batch that move waits for step 6.
//
// Every crash point, and why it neither loses nor doubles:
//
// - in 1 or 2: nothing is published and the pointer is behind the batch, so
//   the next run exports it again. A temporary, cut or whole, is seen by
//   no one, and settlement removes it. A CRC that reached the ring is
//   entered again (a spare copy costs one slot); a message going out again
//   finds its first serial in MSGID.DAT, so a copy the network saw is caught
//   by its dupe checks.
// - in 3: the same.
// - in 4 or 5: some of the batch are out, the pointer is behind them. Each
//   published temporary still has two links, which is how settlement knows
//   it went out. Since 3 came before 4, every published file's CRC is in
//   the ring, so the import never posts our own export back into the base.
// - in 6 or 7: the same settlement removes the temporaries left.
//
// Settlement runs at the start of every conference's export, before the
// first header is read, over the temporaries of that conference. Its three
// cases, together:
//
// - two links: published. After it proves to be ours (below), the pointer
//   moves past it and the temporary is removed: not exported a second time.
// - one link, above the pointer: not published (a crash in 1 to 3). It is
//   removed without a proof, and its message goes out again in this pass.
// - one link, at or below the pointer: only a power cut gets here (the
//   pointer reached the disk, the link did not). Its text and its CRC were
//   on disk before the pointer moved, so after the proof it is published
//   now, then removed.
//
// A leftover's name is only a claim (anyone who may write the directory can
// make one), so every case but the single-link one above the pointer first
// has to show it is the stored message built from the Velmor message its
// name gives (leftoverRefusal); anything else is left where it lies and
// logged. After the publications the directory is synced and the pointer
// written and synced before any temporary is removed.
//
// Power cuts: against a kill the page cache keeps the order of the writes;
// against a power cut the order reaches the disk only through the syncs of
// steps 2, 3, 5 and 6, which are placed so that each crash point above is
// also what a power cut can leave: a temporary is synced before it is
// published (else N.msg could come back empty), the ring and MSGID.DAT
// before any publication (else an own export could be imported back, or go
// out again with a new MSGID), the directory before the pointer (else the
// pointer could be on disk while a link is not; settlement's third case
// covers a file system that reorders even that).
//
// What a power cut can leave, and what it costs. The model (the explorer in
// tests/crash/power_cut_test.cpp builds its states from it): a write or
// truncate of a file is on the disk once a later fdatasync of that file has
// completed; a name (created, linked, renamed, removed) once a later sync of
// its directory has, and the name a file was created under also once the
// file's own fdatasync has (as ext4 commits a new inode's entry). Until
// then any of them may be lost, each independently of the others, and a
// file's appends survive as a prefix of what was appended. So nothing is
// trusted to reach the disk in the order it was written, only in the order
// of the syncs, and every name Harlow publishes is followed by a sync of
// its directory (an echo directory after a batch's links, the Harlow
// directory after a new ring's link).
//
// The export: a cut costs at most the batch in hand going out again. Within
// a batch the links may reach the disk in any order, so settlement also
// publishes a single-link temporary whose number lies below that of a
// linked one (its text and CRC were synced before the first link).
//
// The import (import_journal.h): its CRCs go into the ring in memory and,
// with the numbers of their postings, into the conference's journal. At
// each sync point (every 2,048 postings and at the end of the conference)
// the journal is synced first, then the text file, the headers, MCONF.DAT,
// SYSDAT1.DAT and the user files, then the pointer; the ring is written and
// synced only after the conference's last sync point, and only then is the
// journal emptied. The next run settles the journal before the export: an
// entry whose posting is in the base with its text goes into the ring, one
// whose posting is not is dropped and its message posted again; trailing
// headers left without their text are cut off, a counter behind its last
// header is moved up, and the pointer moves over our own postings just
// above it. A cut therefore loses no stored message and leaves no header
// pointing at missing text; it costs at most the postings since the last
// sync point posted twice (and, when their pointer was lost with their
// journal entries, sent out again once). A kill still costs at most one.
//
// Explored over 500 states of two conferences of 60 local and 60 stored
// messages: before this, 92 stored messages lost in 8 states, 10,427 posted
// twice, 14,917 own exports posted back, 227 local messages never exported,
// 206 faults in the message base; now (seed 1) 0 lost, 0 posted back, 0
// never exported, 0 cut or empty, 0 base faults, 18 posted twice (at most 5
// in a state); over 1,000 states (seed 747399134) 189 posted twice and 1
// sent back out, at most 44 in a state, all within the batch in hand.
//
// Where the file system has no hard links, publication in 4 is a rename
// that refuses to replace (RENAME_NOREPLACE). The temporary is then gone the
// moment its N.msg appears, so a crash in 4 to 6 cannot be told from one
// before 4: that message goes out a second time. To keep that to one
// message per crash, each renamed message's name and the pointer past it are
// made durable before the next one is published (the batch in hand, up to
// `batchSize`, would otherwise all go out again), and the batch shrinks to
// one message once a rename is seen.
#include "export/export_pass.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "bbsdata/message_base.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/high_pointer_file.h"
#include "bbsdata/own_postings.h"
#include "bbsdata/velmor_paths.h"
#include "conference/conference_work.h"
#include "config/run_config.h"
#include "export/msgid_store.h"
#include "export/optional_kludges.h"
#include "export/outgoing_body.h"
#include "export/temporary_name.h"
#include "fidomsg/control_lines.h"
#include "fidomsg/date_time.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/echo_directory.h"
#include "fidomsg/stored_message.h"
#include "platform/stop_signals.h"
#include "platform/system.h"
#include "sharedio/stop_point.h"
#include "sharedio/system_fault.h"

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

void setHeader(StoredMsgHeader& stored, const MessageHeaderRecord& header, const SystemRecord& system,
               const AreaLink& link, const RunConfig& config, bool netmail) {
  setAddresses(stored, header, link, config, netmail);
  std::string from = header.fromName();
  // Only the exact word: "SYSOP" or "Sysop Jones" are real names.
  if (from == "Sysop") from = system.sysopName();
  stored.setFromUserName(from);
  stored.setToUserName(header.toName());
  stored.setSubject(header.subjectText());
  buildDateTime(header.dateText().c_str(), stored.dateTimeField());
}

// Whether the header's text (the low 16 bits of its length, as read) lies
// wholly inside the text file: one that does not would go out with an empty
// or a foreign body.
bool textInFile(const MessageHeaderRecord& header, Stream* textFile) {
  int64_t start = header.textOffset();
  return start >= 0 && start + static_cast<uint16_t>(header.textLength()) <= fileLength(textFile);
}

constexpr size_t batchSize = 32;
// A batch that has to go out again finds every message's first MSGID.
static_assert(static_cast<size_t>(msgidRecordsPerConference) >= batchSize);

// One conference's export as the protocol above has it.
class Publication {
 public:
  // storedNames: the directory's listing, to which each name published is
  // added (above every listed number, so it stays in the import's order).
  Publication(ConferenceWork& work, int32_t highPointer, int64_t fileNumber, std::vector<std::string>& storedNames,
              MsgidSerials& serials, RunProgress& progress, platform::PublishMode mode)
      : work_(work),
        directory_(work.directory),
        conference_(work.conference),
        highPointer_(highPointer),
        fileNumber_(fileNumber),
        storedNames_(storedNames),
        serials_(serials),
        progress_(progress),
        mode_(mode) {}
  int32_t pointer() const { return highPointer_; }

  // names: the directory's hidden names (those of other conferences and
  // programs are passed by). proof: empty when the open leftover holds
  // the message its name gives, else why it does not.
  using LeftoverProof = std::function<std::string(Stream*, const platform::FileFacts&, int32_t msgNumber)>;
  void settleLeftovers(const std::vector<std::string>& names, const LeftoverProof& proof, RunProgress& progress,
                       ConferenceCounts& counts);
  // The message in msgBuffer, `bytes` long, as message `msgNumber`.
  void add(int32_t msgNumber, size_t bytes);
  // A message looked at and not exported.
  void passBy(int32_t msgNumber);
  void finishBatch();

 private:
  std::string pathOf(const std::string& name) const {
    std::string path = directory_ + "\\" + name;
    if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
    return path;
  }
  void movePointer(int32_t to, bool durable);
  int32_t highestLinkedLeftover(const std::vector<std::string>& names);
  // Returns the name the file got.
  std::string publish(const std::string& temporary, bool& linked);
  void syncTemporaries();

  ConferenceWork& work_;
  std::string directory_;
  int16_t conference_;
  int32_t highPointer_;
  int64_t fileNumber_;
  std::vector<std::string>& storedNames_;
  MsgidSerials& serials_;
  RunProgress& progress_;
  const platform::PublishMode mode_;
  std::vector<std::string> batch_;  // temporaries written, not yet published
  std::vector<MessageSummary> batchMessages_;  // batch_'s messages, for the log
  std::vector<StreamHandle> openTemporaries_;  // batch_'s files, open until synced
  int32_t pendingPointer_ = 0;
  size_t batchLimit_ = batchSize;
};

void Publication::movePointer(int32_t to, bool durable) {
  highPointer_ = to;
  // A pointer write that never got its lock would let the next run export
  // the published messages again.
  HighPointerFile& pointerFile = work_.pointerFile;
  if (pointerFile.write(conference_, to) != 1) pointerFile.fault("Disk write error: High message pointer file!");
  pointerFile.flush();
  if (durable) pointerFile.sync();
}

// The next free number, exclusively: a number that another mail program has
// taken since the directory was searched is passed by, never overwritten.
std::string Publication::publish(const std::string& temporary, bool& linked) {
  for (;;) {
    ++fileNumber_;
    if (fileNumber_ > highestFileNumber)
      fatalError("Echo directory full (message numbers above %lld): %s", static_cast<long long>(highestFileNumber),
                 directory_.c_str());
    std::string path = pathOf(storedMessageName(fileNumber_));
    platform::PublishResult result = platform::os().publishFile(pathOf(temporary), path, mode_);
    if (result.status == platform::PublishStatus::Exists) continue;
    if (result.status != platform::PublishStatus::Published)
      fatalSystemError(result.error, path, "Unable to write file: %s!", path.c_str());
    linked = result.linked;
    if (!linked) batchLimit_ = 1;
    storedNames_.push_back(storedMessageName(fileNumber_));
    return storedNames_.back();
  }
}

// The highest message number among the leftovers with two links, 0 when
// none has: a bound only, the proof comes with each leftover.
int32_t Publication::highestLinkedLeftover(const std::vector<std::string>& names) {
  int32_t highest = 0;
  for (const std::string& name : names) {
    std::optional<int32_t> msgNumber = temporaryMessageNumber(name, conference_);
    if (!msgNumber || *msgNumber <= highest) continue;
    StreamHandle file = openShared(pathOf(name), "rb", ShareMode::DenyNone);
    if (file && file->facts().links >= 2) highest = *msgNumber;
  }
  return highest;
}

// A leftover's name is only a claim: anyone who may write the echo
// directory can make one, even with two links. Before it moves the pointer,
// is published or is removed as published, it has to show that it is the
// stored message built from the Velmor message its name gives; anything
// else is left where it lies, logged, and moves nothing. Only a single-link
// one above the pointer (a cut temporary of ours) goes without a proof:
// its message is exported again by this pass anyway.
void Publication::settleLeftovers(const std::vector<std::string>& names, const LeftoverProof& proof,
                                  RunProgress& progress, ConferenceCounts& counts) {
  std::vector<std::string> published;
  int32_t pointer = highPointer_;
  // The links of a batch may reach the disk in any order (a power cut), so
  // a single-link leftover below a linked one of its batch was never
  // published either way: its text and CRC were synced before the batch's
  // first link, and it is published now like one below the pointer.
  int32_t unpublishedBelow = std::max(highPointer_, highestLinkedLeftover(names));
  auto passOver = [&](const std::string& name, const std::string& why) {
    ++counts.strayNames;
    progress.leftAlone(name, "not taken as a leftover of ours: " + why);
  };
  for (const std::string& name : names) {
    std::optional<int32_t> msgNumber = temporaryMessageNumber(name, conference_);
    if (!msgNumber) continue;
    OpenFailure failure;
    StreamHandle file = openShared(pathOf(name), "rb", ShareMode::DenyNone, &failure);
    if (!file) {
      passOver(name, failure.status == platform::OpenStatus::NotRegular
                         ? std::string("a ") + platform::fileKindName(failure.kind)
                         : "cannot be opened (" + platform::errorText(failure.error) + ")");
      continue;
    }
    platform::FileFacts facts = file->facts();
    bool linked = facts.links >= 2;
    if (!linked && *msgNumber > unpublishedBelow) {
      file.reset();
      removeFileOrEnd(pathOf(name));
      continue;
    }
    std::string refused = proof(file.get(), facts, *msgNumber);
    file.reset();  // before the file is published or removed
    if (!refused.empty()) {
      passOver(name, refused);
      continue;
    }
    if (linked) {
      pointer = std::max(pointer, *msgNumber);
    } else {
      // Only a power cut gets here: the pointer, or a later link of the same
      // batch, reached the disk and this link did not.
      bool linkedAgain = true;
      publish(name, linkedAgain);
    }
    published.push_back(name);
  }
  if (published.empty()) return;
  syncDirectoryOrEnd(directory_);
  if (pointer != highPointer_) movePointer(pointer, true);
  for (const std::string& name : published) removeFileOrEnd(pathOf(name));
}

void Publication::add(int32_t msgNumber, size_t bytes) {
  MsgBuffer& msgBuffer = work_.msgBuffer;
  std::string temporary = temporaryName(conference_, msgNumber);
  std::string path = pathOf(temporary);
  // Exclusive: a plain create would read the whole (large) directory to look
  // for the name in other letter cases. A name still taken can only be an
  // unsettled leftover of this very message, which goes.
  OpenFailure failure;
  StreamHandle file = openShared(path, "w+bx", ShareMode::DenyWrite, &failure);
  if (!file && failure.status == platform::OpenStatus::Exists) {
    removeFileOrEnd(path);
    file = openShared(path, "w+bx", ShareMode::DenyWrite, &failure);
  }
  if (!file) fatalSystemError(failure.error, path, "Unable to open file: %s!", path.c_str());
  // One write: the file is never seen with a header and no text, even here.
  if (lockedWrite(&msgBuffer, bytes, 1, file.get()) != 1) {
    int error = file->lastError();
    file.reset();
    fatalSystemError(error, path, "Disk write error: %s!", path.c_str());
  }
  // Kept open and synced with the rest of the batch (finishBatch): the
  // file system's journal then commits the whole batch at the first sync,
  // and the others find their data already on disk.
  batch_.push_back(temporary);
  const StoredMsgHeader& stored = msgBuffer.header;
  batchMessages_.push_back({"", msgNumber, 0, stored.fromUserName(), stored.toUserName(), stored.subject()});
  openTemporaries_.push_back(std::move(file));
  pendingPointer_ = msgNumber;

  // The file keeps its kludges; the ring gets the hash of the text without them.
  stripControlLines(msgBuffer.text);
  work_.ring.add(crc32Text(msgBuffer.text));
  work_.ring.storeEntry();
  if (batch_.size() >= batchLimit_) finishBatch();
}

void Publication::passBy(int32_t msgNumber) {
  pendingPointer_ = msgNumber;
  if (batch_.empty()) movePointer(msgNumber, false);
}

void Publication::syncTemporaries() {
  for (const StreamHandle& file : openTemporaries_) file->startWriteback();
  for (size_t i = 0; i < openTemporaries_.size(); ++i) {
    bool synced = openTemporaries_[i]->syncData();
    int error = openTemporaries_[i]->lastError();
    openTemporaries_[i].reset();
    if (!synced) fatalSystemError(error, pathOf(batch_[i]), "Disk write error: %s!", pathOf(batch_[i]).c_str());
  }
  openTemporaries_.clear();
}

void Publication::finishBatch() {
  if (batch_.empty()) return;
  syncTemporaries();
  serials_.sync();
  work_.ring.sync();
  for (size_t i = 0; i < batch_.size(); ++i) {
    bool linked = true;
    batchMessages_[i].fileName = publish(batch_[i], linked);
    progress_.messageHandled(MessageFate::Exported, batchMessages_[i]);
    if (!linked && i + 1 < batch_.size()) {
      // Renamed: nothing tells the next run that it went out.
      syncDirectoryOrEnd(directory_);
      movePointer(*temporaryMessageNumber(batch_[i], conference_), true);
    }
  }
  syncDirectoryOrEnd(directory_);
  movePointer(pendingPointer_, true);
  for (const std::string& temporary : batch_) removeFileOrEnd(pathOf(temporary));
  batch_.clear();
  batchMessages_.clear();
}

// Before a pointer moves, the echo directory must be able to take the files.
void checkEchoDirectory(const std::string& directory) {
  platform::DirectoryCheck check = platform::os().checkDirectory(directory);
  const char* problem = nullptr;
  switch (check.status) {
    case platform::DirectoryStatus::Usable: return;
    case platform::DirectoryStatus::Missing: problem = "Echo directory missing"; break;
    case platform::DirectoryStatus::NotDirectory: problem = "Echo directory is not a directory"; break;
    case platform::DirectoryStatus::NotWritable: problem = "Echo directory not writable"; break;
  }
  fatalError("%s: %s (%s)", problem, directory.c_str(), platform::errorText(check.error).c_str());
}

// One conference's export: what it reads from the conference and the run,
// handed in once, and what it keeps for the pass.
class ConferenceExport {
 public:
  ConferenceExport(const VelmorBase& base, ConferenceWork& work, const RunConfig& config, RunProgress& progress,
                   ConferenceCounts& counts)
      : base_(base),
        work_(work),
        config_(config),
        progress_(progress),
        counts_(counts),
        netmail_(work.record.netmailFlag() != 0) {}

  void run(std::vector<std::string>& storedNames, const std::vector<std::string>* hiddenNames);

 private:
  void warnOfPointerAbove(int32_t highPointer) const;
  std::string leftoverRefusal(Stream* file, const platform::FileFacts& facts, int32_t msgNumber);
  bool wanted(const MessageHeaderRecord& header) const;
  std::optional<size_t> buildStoredMessage();
  void exportMessages(Publication& publication, int16_t records);
  void forgetPassedOwnPostings(int32_t pointer);

  const VelmorBase& base_;
  ConferenceWork& work_;
  const RunConfig& config_;
  RunProgress& progress_;
  ConferenceCounts& counts_;
  const bool netmail_;
  // Harlow's own postings above the pointer, which go out no more than the
  // messages below it (own_postings.h).
  std::vector<OwnPosting> ownPostings_;
  // MSGID.DAT for this pass only: the next pass starts a new block.
  MsgidSerials serials_;
};

void ConferenceExport::run(std::vector<std::string>& storedNames, const std::vector<std::string>* hiddenNames) {
  checkEchoDirectory(work_.directory);
  // 1.MSG is the mail programs' high-water mark and never sent: numbering
  // starts at 2 in an empty directory.
  int64_t fileNumber = std::max<int64_t>(highestStoredMessageNumber(storedNames), 1);
  int32_t highPointer = work_.openPassFiles();
  int16_t records = work_.headerFile.usableCount();
  warnOfPointerAbove(highPointer);
  ownPostings_ = readOwnPostings(work_.conference);

  Publication publication(work_, highPointer, fileNumber, storedNames, serials_, progress_, config_.publishMode);
  auto proof = [this](Stream* file, const platform::FileFacts& facts, int32_t msgNumber) {
    return leftoverRefusal(file, facts, msgNumber);
  };
  publication.settleLeftovers(hiddenNames ? *hiddenNames
                                          : platform::os().findFiles(work_.directory + "\\" +
                                                                     temporaryPattern(work_.conference)),
                              proof, progress_, counts_);
  progress_.exportStarted();
  exportMessages(publication, records);
  publication.finishBatch();
  forgetPassedOwnPostings(publication.pointer());
  work_.closePassFiles();
  serials_.close();
}

void ConferenceExport::warnOfPointerAbove(int32_t highPointer) const {
  int32_t highest = work_.record.highestMsgNumber();
  if (highPointer <= highest) return;
  progress_.warning("The HARLOW.HGH pointer of conference " + std::to_string(work_.conference) + " (" +
                    std::to_string(highPointer) + ") stands above its highest message number (" +
                    std::to_string(highest) + ")");
}

// The cheap proof of a leftover: a number no higher than the conference's
// highest, a header record with exactly that number, a size a stored
// message can have, and the names, subject and date-time its header would
// get from that record.
std::string ConferenceExport::leftoverRefusal(Stream* file, const platform::FileFacts& facts, int32_t msgNumber) {
  HeaderFile& headerFile = work_.headerFile;
  if (msgNumber > work_.record.highestMsgNumber()) return "its number is above the conference's highest";
  int16_t record = headerFile.findFirstFrom(msgNumber);
  if (record == -1) return "no such message";
  headerFile.read(record);
  if (headerFile.record.msgNumber() != msgNumber) return "no such message";
  if (!facts.ok || facts.size <= static_cast<int64_t>(storedMsgHeaderSize) ||
      facts.size > static_cast<int64_t>(sizeof(MsgBuffer)))
    return "its size is no stored message's";
  StoredMsgHeader expected, found;
  setHeader(expected, headerFile.record, base_.systemFile.record, work_.link, config_, netmail_);
  if (lockedRead(found.bytes.data(), storedMsgHeaderSize, 1, file) != 1) return "its header cannot be read";
  auto same = [&](size_t offset, size_t width) {
    return std::memcmp(expected.bytes.data() + offset, found.bytes.data() + offset, width) == 0;
  };
  if (!same(StoredMsgHeader::fromUserNameOffset, 2 * StoredMsgHeader::nameWidth) ||
      !same(StoredMsgHeader::subjectOffset, StoredMsgHeader::subjectWidth) ||
      !same(StoredMsgHeader::dateTimeOffset, StoredMsgHeader::dateTimeWidth))
    return "its header is not that message's";
  return "";
}

// Local messages marked for the network, or every message of a netmail
// conference; never one marked not to go out, nor one of our own postings.
bool ConferenceExport::wanted(const MessageHeaderRecord& header) const {
  return !header.statusBit(MessageHeaderRecord::noExportBit) &&
         (header.statusBit(MessageHeaderRecord::networkBit) || netmail_) && !isOwnPosting(ownPostings_, header);
}

// Builds the stored message for the header record in hand into msgBuffer:
// the header, then the body with its NUL. Returns the bytes of both, or
// nothing when the text lies outside the text file.
std::optional<size_t> ConferenceExport::buildStoredMessage() {
  const MessageHeaderRecord& header = work_.headerFile.record;
  MsgBuffer& msgBuffer = work_.msgBuffer;
  Stream* textFile = work_.textFile.get();
  if (!textInFile(header, textFile)) return std::nullopt;
  StoredMsgHeader& stored = msgBuffer.header;
  setHeader(stored, header, base_.systemFile.record, work_.link, config_, netmail_);

  OutgoingBody body(msgBuffer.text, sizeof msgBuffer.text, config_.tagline, config_.addressText);
  body.appendHeaderKludges(stored);
  appendOptionalKludges(body, work_.link, config_, header, serials_);
  BodyBuffer& bodyBuffer = work_.bodyBuffer;
  size_t length = readMessageText(textFile, header, bodyBuffer.text, sizeof bodyBuffer.text);
  body.appendVelmorText(bodyBuffer.text, length, work_.link.highAscii);
  body.finish();
  return stored.bytes.size() + body.length() + 1;
}

void ConferenceExport::exportMessages(Publication& publication, int16_t records) {
  HeaderFile& headerFile = work_.headerFile;
  int32_t lookedAt = publication.pointer();
  int16_t start = headerFile.findFirstFrom(lookedAt);
  for (int32_t k = start; start != -1 && k <= records; ++k) {
    // A stop asked for by a signal waits until the messages in hand are out.
    if (platform::stopRequested()) {
      publication.finishBatch();
      endRunIfStopRequested();
    }
    work_.msgBuffer.header.clear();
    headerFile.read(k);
    const MessageHeaderRecord& header = headerFile.record;
    if (header.msgNumber() <= lookedAt) continue;
    lookedAt = header.msgNumber();
    int32_t msgNumber = header.msgNumber();
    if (!wanted(header)) {
      publication.passBy(msgNumber);
      continue;
    }
    std::optional<size_t> bytes = buildStoredMessage();
    if (!bytes) {
      progress_.warning("Message " + std::to_string(msgNumber) + " of conference " +
                        std::to_string(work_.conference) + " not exported: its text (" +
                        std::to_string(header.textOffset()) + ", " +
                        std::to_string(static_cast<uint16_t>(header.textLength())) + " bytes) lies outside " +
                        work_.textPath);
      publication.passBy(msgNumber);
      continue;
    }
    ++counts_.exported;
    progress_.exported(counts_.exported);
    publication.add(msgNumber, *bytes);
  }
}

// Once the pointer is on disk past every own posting, the file goes.
void ConferenceExport::forgetPassedOwnPostings(int32_t pointer) {
  if (ownPostings_.empty() || ownPostings_.back().msgNumber > pointer) return;
  work_.pointerFile.sync();
  forgetOwnPostings(work_.conference);
}

}  // namespace

void exportConference(const VelmorBase& base, ConferenceWork& work, const RunConfig& config, RunProgress& progress,
                      ConferenceCounts& counts, std::vector<std::string>& storedNames,
                      const std::vector<std::string>* hiddenNames) {
  ConferenceExport(base, work, config, progress, counts).run(storedNames, hiddenNames);
}
