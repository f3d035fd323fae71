#include "bbsdata/user_files.h"

#include "base/ascii.h"
#include "bbsdata/velmor_files.h"

int32_t nameHash(const std::string& text) {
  int32_t hash = 0;
  for (char c : text) {
    if (c == '\0') break;
    auto byte = static_cast<uint8_t>(asciiUpper(c));
    int32_t value = byte == 0xFF ? -1 : byte;
    hash = (hash * 256 + value) % userIndexSlots;  // the remainder keeps the dividend's sign
  }
  return hash;
}

int32_t findInUserIndex(int index, const std::string& name) {
  RecordHandle<UserIndexRecord>& file = userIndexFiles[index];
  if (!file.openFlag) return 0;
  int32_t slot = nameHash(name) + 1;
  // Only a name holding 0xFF hashes below 0; no record lies there.
  if (slot < 1) return 0;
  // Velmor probes until it meets the name or a free slot; a full index
  // without the name would loop for ever, so one round of all slots ends it.
  for (int32_t probes = 0; probes < userIndexSlots; ++probes) {
    // A slot beyond the end of a short file reads as an empty record: free.
    readRecord(file, slot);
    if (file.record.isFree()) return 0;
    if (asciiEqualIgnoringCase(file.record.indexName(), name)) return slot;
    slot = slot == userIndexSlots ? 1 : slot + 1;
  }
  return 0;
}

int32_t lookupUser(const std::string& name) {
  for (int index : {userNameIndex, aliasIndex}) {
    if (findInUserIndex(index, name) == 0) continue;
    int16_t user = userIndexFiles[index].record.userNumber();
    if (user != 0) return user;  // user 0 has no record: try the next index
  }
  return -1;
}

void recordPostedMessage(const std::string& fromName, const std::string& toName, int16_t conference,
                         std::vector<CounterChange>* changes) {
  int32_t author = lookupUser(fromName);
  if (author != -1) {
    int32_t record = static_cast<uint16_t>(author);
    // A user beyond the end of USERS.DAT is left alone rather than created.
    if (readRecord(userFile, record)) {
      UserRecord& user = userFile.record;
      int32_t before = user.messagesPosted();
      user.setMessagesPosted(static_cast<int32_t>(static_cast<uint32_t>(before) + 1));
      user.prepareForWrite();
      // Entered before the write: a write that fails half way is undone too.
      if (changes)
        changes->push_back({&userFile, record, static_cast<int32_t>(UserRecord::messagesPostedOffset), 4, before,
                            user.messagesPosted()});
      writeRecord(userFile, record);
    }
  }
  int32_t addressee = lookupUser(toName);
  if (addressee != -1) {
    int64_t record = static_cast<int64_t>(static_cast<uint16_t>(addressee - 1)) * conferenceCount + conference;
    // A record outside USERS.SPM (a short file, or a count that came out
    // negative) is skipped, never created.
    if (record >= 1 && record <= INT32_MAX && readRecord(userConferenceFile, static_cast<int32_t>(record))) {
      UserConferenceRecord& counters = userConferenceFile.record;
      int16_t before = counters.waitingCount();
      counters.setWaitingCount(static_cast<int16_t>(static_cast<uint16_t>(before) + 1));
      counters.prepareForWrite();
      if (changes)
        changes->push_back({&userConferenceFile, static_cast<int32_t>(record),
                            static_cast<int32_t>(UserConferenceRecord::waitingCountOffset), 2, before,
                            counters.waitingCount()});
      writeRecord(userConferenceFile, static_cast<int32_t>(record));
    }
  }
}
