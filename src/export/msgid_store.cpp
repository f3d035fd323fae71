#include "export/msgid_store.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/fatal_error.h"
#include "base/record_bytes.h"
#include "platform/system.h"
#include "sharedio/shared_io.h"
#include "sharedio/system_fault.h"

namespace {

const char* const storeName = "MSGID.DAT";

class StoreRecord : public RecordBytes<16> {
 public:
  uint32_t nextSerial() const { return static_cast<uint32_t>(loadInt32(0)); }
  void setNextSerial(uint32_t serial) { storeInt32(0, static_cast<int32_t>(serial)); }

  int16_t conference() const { return loadInt16(0); }
  int32_t msgNumber() const { return loadInt32(4); }
  uint32_t serial() const { return static_cast<uint32_t>(loadInt32(8)); }
  uint32_t fingerprint() const { return static_cast<uint32_t>(loadInt32(12)); }
  void setEntry(int16_t conference, int32_t msgNumber, uint32_t serial, uint32_t fingerprint) {
    clear();
    storeInt16(0, conference);
    storeInt32(4, msgNumber);
    storeInt32(8, static_cast<int32_t>(serial));
    storeInt32(12, static_cast<int32_t>(fingerprint));
  }
};

// Seconds since 1970, from the system seam's wall clock.
int64_t storeClock() { return platform::os().nowNanoseconds() / 1000000000; }

// One conference's records as on disk, from byte 512 n.
using ConferenceRecords = std::array<StoreRecord, msgidRecordsPerConference>;

}  // namespace

struct MsgidSerials::Open {
  StreamHandle file;
  uint32_t blockNext = 0;  // the block in hand: [blockNext, blockEnd)
  uint32_t blockEnd = 0;
  std::map<int16_t, ConferenceRecords> conferences;  // read on first use
};

namespace {

using Store = MsgidSerials::Open;

[[noreturn]] void writeError(Store& store) {
  fatalSystemError(streamError(store.file.get()), storeName, "Disk write error: %s!", storeName);
}
[[noreturn]] void readError(Store& store) {
  fatalSystemError(streamError(store.file.get()), storeName, "Disk read error: %s!", storeName);
}

// A short read (a file cut by a crash, or records beyond its end) leaves
// the rest zero: unused records, or a next serial of 0 that the clock
// overrides.
void readBytes(Store& store, int64_t offset, uint8_t* bytes, size_t count) {
  std::fill(bytes, bytes + count, 0);
  if (!store.file->seek(offset, platform::SeekFrom::Start)) readError(store);
  int64_t available = std::clamp<int64_t>(fileLength(store.file.get()) - offset, 0, static_cast<int64_t>(count));
  if (available > 0 && lockedRead(bytes, 1, static_cast<size_t>(available), store.file.get()) !=
                           static_cast<size_t>(available))
    readError(store);
}

void writeBytes(Store& store, int64_t offset, const uint8_t* bytes, size_t count) {
  if (!store.file->seek(offset, platform::SeekFrom::Start)) writeError(store);
  if (lockedWrite(bytes, count, 1, store.file.get()) != 1) writeError(store);
}

void syncStore(Store& store) {
  if (!store.file->syncData()) writeError(store);
}

// Created whole and exclusively: the header in the one write that follows
// the create. A kill between the two leaves a short file, read as a next
// serial of 0, which the clock then overrides.
void openStore(Store& store) {
  OpenFailure failure;
  store.file = openShared(storeName, "r+b", ShareMode::DenyWrite, &failure);
  if (store.file) return;
  if (failure.status == platform::OpenStatus::Missing) {
    store.file = openShared(storeName, "w+bx", ShareMode::DenyWrite, &failure);
    if (store.file) {
      StoreRecord header;
      header.setNextSerial(static_cast<uint32_t>(storeClock()));
      writeBytes(store, 0, header.bytes.data(), header.bytes.size());
      return;
    }
  }
  fatalSystemError(failure.error, storeName, "Unable to open: %s", storeName);
}

// The block's end is on the disk itself before any serial of it is handed
// out: after a power cut a lost header would hand out again serials that
// published messages carry. One sync per block.
void reserveBlock(Store& store) {
  StoreRecord header;
  readBytes(store, 0, header.bytes.data(), header.bytes.size());
  uint32_t start = std::max(header.nextSerial(), static_cast<uint32_t>(storeClock()));
  header.setNextSerial(start + msgidBlockSize);
  // Only the next-serial field changes; the rest of the header stays as read.
  writeBytes(store, 0, header.bytes.data(), 4);
  syncStore(store);
  store.blockNext = start;
  store.blockEnd = start + msgidBlockSize;
}

int64_t conferenceOffset(int16_t conference) {
  return static_cast<int64_t>(conference) * msgidRecordsPerConference * StoreRecord::size;
}

ConferenceRecords& recordsOf(Store& store, int16_t conference) {
  auto found = store.conferences.find(conference);
  if (found != store.conferences.end()) return found->second;
  ConferenceRecords& records = store.conferences[conference];
  for (size_t i = 0; i < records.size(); ++i)
    readBytes(store, conferenceOffset(conference) + static_cast<int64_t>(i) * StoreRecord::size, records[i].bytes.data(),
              StoreRecord::size);
  return records;
}

// The record a new message takes: an unused one, else the one whose serial
// is oldest. Serials only grow within the file (the header that hands them
// out lives and dies with the records), so the records always hold the
// conference's last 32 exports, whatever their numbers.
size_t recordToReplace(const ConferenceRecords& records, int16_t conference) {
  size_t oldest = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].conference() != conference) return i;
    if (records[i].serial() < records[oldest].serial()) oldest = i;
  }
  return oldest;
}

}  // namespace

MsgidSerials::MsgidSerials() = default;
MsgidSerials::~MsgidSerials() = default;  // the file closes with its handle

uint32_t MsgidSerials::reserveSerial(int16_t conference, int32_t msgNumber, uint32_t fingerprint) {
  // The header lies where conference 0 would; the run refuses such
  // conferences long before.
  if (conference < 1) fatalError("%d is an invalid local conference!", conference);
  if (!open_) {
    auto opened = std::make_unique<Open>();
    openStore(*opened);
    open_ = std::move(opened);
  }
  Store& store = *open_;
  ConferenceRecords& records = recordsOf(store, conference);
  for (const StoreRecord& entry : records)
    if (entry.conference() == conference && entry.msgNumber() == msgNumber && entry.fingerprint() == fingerprint)
      return entry.serial();

  if (store.blockNext == store.blockEnd) reserveBlock(store);
  uint32_t serial = store.blockNext++;
  size_t index = recordToReplace(records, conference);
  records[index].setEntry(conference, msgNumber, serial, fingerprint);
  writeBytes(store, conferenceOffset(conference) + static_cast<int64_t>(index) * StoreRecord::size,
             records[index].bytes.data(), StoreRecord::size);
  return serial;
}

void MsgidSerials::sync() {
  if (open_) syncStore(*open_);
}

void MsgidSerials::close() { open_.reset(); }
