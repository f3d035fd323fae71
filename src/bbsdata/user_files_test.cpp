/*
 * Checks the way from a name to a counter: the hash, the probe through an index, the user number
 * and the record raised for a posting. Most tests fill a tree of real files, call start() and
 * compare the files afterwards, often whole, so that a stray write shows as well as a missing one.
 * The probe tests use a fake system instead, where locks can be counted. The last test takes the
 * system record through a read, a change and a write.
 */
#include "bbsdata/user_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bbsdata/bbsdata_test_case.h"
#include "bbsdata/velmor_files.h"
#include "fake_system.h"

using testing_support::FakeSystem;
using testing_support::UseFakeSystem;

namespace {

// "abc" folds to 65, 66, 67: 65 * 256 + 66 = 16706, then 16706 * 256 + 67 = 4276803, which leaves
// 17938 modulo 65,521. Two 0xFF bytes give -1 * 256 - 1 = -257. 65520 is the largest hash and
// leads to the last slot.
TEST(NameHash, FoldsLetterCaseAndCountsTheFFByteAsMinusOne) {
  struct Case {
    const char* text;
    int32_t hash;
  } cases[] = {
      {"abc", 17938},      {"A", 65},           {"a", 65},
      {"JOHN SMITH", 59487}, {"John Smith", 59487}, {"john smith", 59487},
      {"", 0},             {"\xFF", -1},        {"\xFF\xFF", -257},
      {"OKZO", 65520},     {"\xE9", 0xE9},  // only a to z fold
  };
  for (const Case& c : cases) EXPECT_EQ(nameHash(c.text), c.hash) << c.text;
}

// Lookups in a tree built by hash with linear probing.
class UserLookupTest : public VelmorFilesTest {
 protected:
  // Called after the tree is filled, because start-up counts the conferences and opens the user
  // files. Without a whole system record it would end the run.
  void start() {
    tree.writeSystem("Sysop");
    base->start();
  }
  velmor_fixture::VelmorTree tree{scratch.path() / "BBS"};
};

TEST_F(UserLookupTest, ANameIsFoundInAnyLetterCaseAndAnAliasStandsForItsUser) {
  tree.addUser("Ann Other");
  int john = tree.addUser("John Smith");
  int carol = tree.addUser("Carol Real", "Night Owl");
  start();
  for (const char* spelling : {"JOHN SMITH", "John Smith", "john smith"}) {
    // The hash 59487 plus 1, as slots are numbered from 1.
    EXPECT_EQ(findInUserIndex(*base, userNameIndex, spelling), 59488) << spelling;
    EXPECT_EQ(lookupUser(*base, spelling), john) << spelling;
  }
  // The alias is missing from the name index, so lookupUser finds Carol only by going on to the
  // alias index.
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "Night Owl"), 0);
  EXPECT_EQ(lookupUser(*base, "night owl"), carol);
  EXPECT_EQ(lookupUser(*base, "John Smit"), -1);
  EXPECT_EQ(lookupUser(*base, "Nobody"), -1);
}

TEST_F(UserLookupTest, AProbeThatPassesTheLastSlotGoesOnAtSlotOne) {
  tree.addUser("OKZO");             // home slot 65,521
  // "OKZ" and "PKK" both leave 20475 after three letters, so the same last letter brings both
  // names to hash 65520.
  int second = tree.addUser("PKKO");  // same home slot: placed in slot 1
  start();
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "pkko"), 1);
  EXPECT_EQ(lookupUser(*base, "PKKO"), second);
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "OKZO"), 65521);
}

TEST_F(UserLookupTest, AProbePastTheEndOfAShortIndexFindsAFreeSlot) {
  tree.addUser("John Smith");
  // Leaves 100 whole slots and part of another, far below home slot 59488. The read there gives a
  // zeroed record, which counts as free and ends the probe.
  std::filesystem::resize_file(tree.path("MWORK\\USERS.IDX"), 100 * 65 + 30);
  start();
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "John Smith"), 0);
  EXPECT_EQ(lookupUser(*base, "John Smith"), -1);
  EXPECT_EQ(std::filesystem::file_size(tree.path("MWORK\\USERS.IDX")), 100u * 65 + 30);
}

TEST_F(UserLookupTest, UserNumberZeroAndNegativeHomeSlotsNameNoUser) {
  tree.putIndexEntry(userNameIndex, velmor_fixture::fixtureNameHash("Zero") + 1, "Zero", 0);
  // The same name stands in both indexes, with user 0 in the first, so a lookup that stopped at
  // the first match would miss user 4.
  tree.putIndexEntry(userNameIndex, velmor_fixture::fixtureNameHash("Nil") + 1, "Nil", 0);
  tree.putIndexEntry(aliasIndex, velmor_fixture::fixtureNameHash("Nil") + 1, "Nil", 4);
  start();
  EXPECT_EQ(lookupUser(*base, "Zero"), -1);
  EXPECT_EQ(lookupUser(*base, "Nil"), 4);  // the alias index is asked next
  // The hash is -1 and the slot would be 0, so the search ends before it reads.
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "\xFF"), 0);
  EXPECT_EQ(lookupUser(*base, "\xFF"), -1);
}

// Index files built by hand, counting the reads.
class IndexProbeTest : public VelmorFilesTest {
 protected:
  IndexProbeTest() { useMainDirectory("C:\\BBS"); }
  // Returns the live bytes of the fake file, so a later putName is seen by the next read without
  // reopening.
  std::string& indexWithSlots(int32_t slots) {
    auto data = std::make_shared<FakeSystem::FakeFileData>();
    data->bytes.assign(static_cast<size_t>(slots) * 65, '\0');
    system.fake.files["C:\\BBS\\MWORK\\USERS.IDX"] = data;
    base->openUserIndex(userNameIndex);
    return data->bytes;
  }
  static void putName(std::string& index, int32_t slot, const std::string& name) {
    // The closing zero byte is copied too, to end the name. As many bytes are replaced as are put
    // in, so the slots behind keep their places.
    index.replace(static_cast<size_t>(slot - 1) * 65, name.size() + 1, name.c_str(), name.size() + 1);
  }
  UseFakeSystem system;
};

TEST_F(IndexProbeTest, AnotherNameInTheHomeSlotAndThenAFreeSlotIsNotFoundAfterTwoReads) {
  std::string& index = indexWithSlots(100);
  putName(index, 66, "B");  // "A" hashes to 65: home slot 66
  sharingActive() = true;     // one lock per record read
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "A"), 0);
  // Slot 66 holds another name and slot 67 is all zero, hence free: two reads, and none after the
  // free slot.
  EXPECT_EQ(system.fake.lockCalls, 2);
  putName(index, 67, "a");
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "A"), 67);
  EXPECT_EQ(base->userIndexFiles[0].record.indexName(), "a");
}

TEST_F(IndexProbeTest, AFullIndexWithoutTheNameEndsAfterOneRound) {
  std::string& index = indexWithSlots(userIndexSlots);
  // One letter is enough to make a slot taken. "Y" starts at slot 90, wraps after 65,521 and gives
  // up after slot 89.
  for (int32_t slot = 1; slot <= userIndexSlots; ++slot) index[static_cast<size_t>(slot - 1) * 65] = 'X';
  EXPECT_EQ(findInUserIndex(*base, userNameIndex, "Y"), 0);
  EXPECT_EQ(findInUserIndex(*base, aliasIndex, "Y"), 0);  // not open here: nothing to find
}

// The counters of a posted message, checked byte by byte.
class PostedMessageTest : public UserLookupTest {
 protected:
  PostedMessageTest() {
    // The 20 conferences are the factor in every USERS.SPM record number below: each user has a
    // run of 20 records.
    for (int n = 1; n <= 20; ++n) tree.addConference("Conference " + std::to_string(n));
    author = tree.addUser("John Smith");
    tree.addUser("Second User");
    addressee = tree.addUser("Third User", "Third Alias");
  }
  int author = 0, addressee = 0;
};

TEST_F(PostedMessageTest, UserThreeInConferenceFiveIsRecordFortyFiveOfTwentyPerUser) {
  std::string spm = testing_support::readWholeFile(tree.path("MWORK\\USERS.SPM"));
  ASSERT_EQ(spm.size(), 3u * 20 * 13);
  // The bytes differ from each other, so a write at a wrong offset would show. The length is given
  // because the text holds a zero byte, the high half of the counter 10 at offset 8.
  const std::string before("\x01\x02\x03\x04\x05\x06\x07\x08\x0A\x00\x0B\x0C\xFF", 13);
  // (3 - 1) * 20 + 5 = 45, and record 45 starts at 44 * 13 = 572.
  spm.replace(572, 13, before.data(), 13);
  testing_support::writeWholeFile(tree.path("MWORK\\USERS.SPM"), spm);
  start();
  // The author is unknown, so only the addressee's record may change.
  recordPostedMessage(*base, "Nobody Known", "third user", 5);

  std::string expected = spm;
  expected[580] = '\x0B';  // waitingCount 10 -> 11
  expected[584] = '\x03';  // userConfFlags: bits 0 and 1 kept, 2 to 7 cleared
  EXPECT_EQ(testing_support::readWholeFile(tree.path("MWORK\\USERS.SPM")), expected);
  EXPECT_EQ(tree.messagesPosted(author), 0);

  recordPostedMessage(*base, "Nobody Known", "Third Alias", 5);  // the alias counts for its user
  EXPECT_EQ(tree.waitingCount(addressee, 5), 12);
}

TEST_F(PostedMessageTest, WaitingCountWrapsAtSixteenBits) {
  tree.setWaitingCount(addressee, 20, 32767);
  start();
  recordPostedMessage(*base, "", "Third User", 20);
  // The sum is made unsigned: 32767 + 1 = 32768, which reads as -32768 in 16 signed bits.
  EXPECT_EQ(tree.waitingCount(addressee, 20), -32768);
}

TEST_F(PostedMessageTest, TheAuthorsRecordCountsTheMessageAndDropsWhatNobodyKeeps) {
  std::string users = testing_support::readWholeFile(tree.path("MWORK\\USERS.DAT"));
  std::string record(1024, '\x77');
  record.replace(448, 4, "\x05\x00\x00\x00", 4);
  // All 80 flag bits are set, so each one the write drops can be seen.
  record.replace(458, 10, std::string(10, '\xFF'));
  users.replace(0, 1024, record);
  testing_support::writeWholeFile(tree.path("MWORK\\USERS.DAT"), users);
  start();
  recordPostedMessage(*base, "JOHN SMITH", "Nobody Known", 1);

  std::string expected = record;
  expected.replace(448, 4, "\x06\x00\x00\x00", 4);
  // Byte 458 holds bits 0 to 7 and stays 0xFF; of byte 459 only bits 8 and 9 remain, hence 3.
  expected.replace(459, 9, std::string("\x03") + std::string(8, '\0'));  // userFlags bits 10 to 79 cleared
  expected.replace(468, 556, std::string(556, '\0'));
  users.replace(0, 1024, expected);
  // The whole file is compared, which also shows that the records of users 2 and 3 are untouched.
  EXPECT_EQ(testing_support::readWholeFile(tree.path("MWORK\\USERS.DAT")), users);
}

TEST_F(PostedMessageTest, RecordsBeyondTheirFilesAreSkippedNotCreated) {
  tree.putIndexEntry(userNameIndex, velmor_fixture::fixtureNameHash("Ghost") + 1, "Ghost", 9);
  // 40 records remain, while user 3 in conference 5 needs record 45.
  std::filesystem::resize_file(tree.path("MWORK\\USERS.SPM"), 2u * 20 * 13);  // user 3's records gone
  start();
  recordPostedMessage(*base, "Ghost", "Third User", 5);
  recordPostedMessage(*base, "John Smith", "Ghost", 5);
  EXPECT_EQ(std::filesystem::file_size(tree.path("MWORK\\USERS.DAT")), 3u * 1024);
  EXPECT_EQ(std::filesystem::file_size(tree.path("MWORK\\USERS.SPM")), 2u * 20 * 13);
  // The two counters are independent: John's posting counts although its addressee, user 9, would
  // need record 165.
  EXPECT_EQ(tree.messagesPosted(author), 1);
}

class SystemRecordTest : public VelmorFilesTest {
 protected:
  velmor_fixture::VelmorTree tree{scratch.path() / "BBS"};
};

TEST_F(SystemRecordTest, PostedCountWrapsAndAWriteDropsTheUnusedFlagsAndTail) {
  std::string record(4096, '\xFF');
  record.replace(1431, 2, "\xFF\x7F", 2);  // 32,767
  testing_support::writeWholeFile(tree.path("SYSDAT1.DAT"), record);
  // The read must come first, since the write puts the whole buffer back, not just the counter.
  base->readSystemRecord();
  EXPECT_FALSE(base->systemFile.openFlag);
  base->systemFile.record.setPostedCount(static_cast<int16_t>(static_cast<uint16_t>(base->systemFile.record.postedCount()) + 1));
  base->writeSystemRecord();
  EXPECT_FALSE(base->systemFile.openFlag);

  std::string expected = record;
  // 0x7FFF + 1 = 0x8000, stored low byte first.
  expected.replace(1431, 2, "\x00\x80", 2);
  expected[1463] = '\x07';  // systemFlags bits 16 to 18 kept, 19 to 79 cleared
  expected.replace(1464, 4096 - 1464, std::string(4096 - 1464, '\0'));
  EXPECT_EQ(testing_support::readWholeFile(tree.path("SYSDAT1.DAT")), expected);
  base->readSystemRecord();
  EXPECT_EQ(base->systemFile.record.postedCount(), -32768);
  // No zero byte ends the name here, so it is read to its full 61 characters.
  EXPECT_EQ(base->systemFile.record.sysopName(), std::string(61, '\xFF'));
}

}  // namespace
