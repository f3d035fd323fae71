/*
 * Runs the record handles through two settings. The first group works on a fake system with files
 * in memory, whose `busyOpens` and `failedLocks` script failures and whose `opened` log lists each
 * open with its mode, so a test can tell a retry from a reopen. The second group starts up against
 * real files in a scratch directory. Expected fatal ends are caught, so a handle can be used again
 * after one.
 */
#include "bbsdata/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bbsdata/bbsdata_test_case.h"
#include "bbsdata/velmor_files.h"
#include "fake_system.h"

using testing_support::FakeSystem;
using testing_support::FatalCaught;
using testing_support::fatalMessageOf;
using testing_support::UseFakeSystem;

namespace {

class RecordFileTest : public VelmorFilesTest {
 protected:
  // The returned data is the object the fake system holds, so a test sees there what the code
  // wrote. A second call for the same path puts a new file in place, which a handle sees once it
  // is opened again.
  std::shared_ptr<FakeSystem::FakeFileData> fakeFile(const std::string& path, std::string bytes) {
    auto data = std::make_shared<FakeSystem::FakeFileData>();
    data->bytes = std::move(bytes);
    system.fake.files[path] = data;
    return data;
  }
  UseFakeSystem system;
};

TEST_F(RecordFileTest, PathIsUpperCasedAndAMissingFileIsCreatedEmpty) {
  useMainDirectory("d:\\bbs");
  base->openConferenceFile();
  EXPECT_EQ(base->conferenceFile.storedPath, "D:\\BBS\\MWORK\\MCONF.DAT");
  EXPECT_TRUE(base->conferenceFile.openFlag);
  EXPECT_EQ(recordCount(base->conferenceFile), 0);
  // The update open comes first and "w+b" only after it found no file, since "w+b" would empty an
  // existing one.
  EXPECT_EQ(system.fake.opened,
            (std::vector<std::string>{"D:\\BBS\\MWORK\\MCONF.DAT r+b", "D:\\BBS\\MWORK\\MCONF.DAT w+b"}));
  closeRecordFile(base->conferenceFile);
  EXPECT_FALSE(base->conferenceFile.openFlag);
  EXPECT_EQ(recordCount(base->conferenceFile), 0);
  closeRecordFile(base->conferenceFile);  // closing a closed handle does nothing
}

TEST_F(RecordFileTest, AnExistingFileThatStaysBusyIsNeverRecreated) {
  useMainDirectory("D:\\BBS");
  auto data = fakeFile("D:\\BBS\\MWORK\\MCONF.DAT", std::string(2048, 'x'));
  // Enough busy answers to outlast the open retries. Busy must not be taken for missing: a "w+b"
  // here would lose the 2048 bytes.
  system.fake.busyOpens = 100;
  EXPECT_EQ(fatalMessageOf([&] { base->openConferenceFile(); }), "Unable to open: D:\\BBS\\MWORK\\MCONF.DAT");
  EXPECT_EQ(data->bytes.size(), 2048u);
  for (const std::string& open : system.fake.opened) EXPECT_EQ(open.find("w+b"), std::string::npos) << open;
}

TEST_F(RecordFileTest, CountsWholeRecordsOnly) {
  useMainDirectory("D:\\BBS");
  struct Case {
    size_t length;
    int32_t records;
  } cases[] = {{10240, 10}, {10300, 10}, {1000, 0}, {1024, 1}};
  for (const Case& c : cases) {
    fakeFile("D:\\BBS\\MWORK\\MCONF.DAT", std::string(c.length, '\0'));
    // Opening closes the handle left open by the round before, so each round measures its own
    // file.
    base->openConferenceFile();
    EXPECT_EQ(recordCount(base->conferenceFile), c.records) << c.length;
    requireRecords(base->conferenceFile, 0);  // no minimum: never reported
  }
}

TEST_F(RecordFileTest, ReadsAndWritesWholeRecordsAtTheirPlace) {
  useMainDirectory("D:\\BBS");
  std::string bytes(3 * 13, '\0');
  // Records are 13 bytes, so record 2 starts at byte 13 and its counter lies at byte 21.
  bytes[13 + 8] = 0x2A;  // record 2, waitingCount 42
  auto data = fakeFile("D:\\BBS\\MWORK\\USERS.SPM", bytes);
  base->openUserConferenceFile();
  EXPECT_TRUE(readRecord(base->userConferenceFile, 2));
  EXPECT_EQ(base->userConferenceFile.record.waitingCount(), 42);

  base->userConferenceFile.record.setWaitingCount(7);
  // Record 4 starts at 3 * 13 = 39, just where the file ends, so the write extends it to 52 bytes
  // without a gap.
  writeRecord(base->userConferenceFile, 4);  // count + 1 appends
  ASSERT_EQ(data->bytes.size(), 4u * 13);
  EXPECT_EQ(data->bytes[3 * 13 + 8], 7);
  EXPECT_EQ(data->bytes[13 + 8], 0x2A);
}

TEST_F(RecordFileTest, ARecordBeyondTheEndReadsEmptyWithoutRetrying) {
  useMainDirectory("D:\\BBS");
  fakeFile("D:\\BBS\\MWORK\\USERS.SPM", std::string(13 + 6, '\x11'));  // one record and a partial one
  base->openUserConferenceFile();
  // A filler other than zero shows that the failed read cleared the buffer. Record 2 would need 26
  // bytes and the file has 19.
  base->userConferenceFile.record.bytes.fill(0x55);
  size_t opens = system.fake.opened.size();
  EXPECT_FALSE(readRecord(base->userConferenceFile, 2));
  for (uint8_t byte : base->userConferenceFile.record.bytes) EXPECT_EQ(byte, 0);
  // Number 0 is refused before its start, which would be negative, is used for a seek.
  EXPECT_FALSE(readRecord(base->userConferenceFile, 0));
  EXPECT_EQ(system.fake.opened.size(), opens);
  EXPECT_EQ(system.fake.pauses, 0);

  closeRecordFile(base->userConferenceFile);
  base->userConferenceFile.record.bytes.fill(0x55);
  EXPECT_FALSE(readRecord(base->userConferenceFile, 1));  // a closed handle: nothing happens
  EXPECT_EQ(base->userConferenceFile.record.bytes[0], 0x55);
}

TEST_F(RecordFileTest, AFailedTransferReopensTheFileAndTriesAgain) {
  useMainDirectory("D:\\BBS");
  // The failures are scripted on locks, so the transfers must take them.
  sharingActive() = true;
  fakeFile("D:\\BBS\\MWORK\\USERS.SPM", std::string(2 * 13, '\x01'));
  base->openUserConferenceFile();
  // CatchFatal gives 3 lock attempts: the first round fails, the second
  // round gets the lock at its second attempt.
  system.fake.failedLocks = 4;
  EXPECT_TRUE(readRecord(base->userConferenceFile, 2));
  EXPECT_EQ(base->userConferenceFile.record.bytes[0], 1);
  EXPECT_EQ(system.fake.opened.back(), "D:\\BBS\\MWORK\\USERS.SPM r+b");
  // The first open and one reopen; round 0 uses the handle as it is.
  EXPECT_EQ(system.fake.opened.size(), 2u);
  system.fake.failedLocks = 2;
  writeRecord(base->userConferenceFile, 1);
  EXPECT_EQ(system.fake.opened.size(), 2u);  // waited out within the lock retries
}

TEST_F(RecordFileTest, ATransferThatNeverSucceedsEndsTheRunNamingTheFile) {
  useMainDirectory("D:\\bbs");
  sharingActive() = true;
  fakeFile("D:\\BBS\\MWORK\\USERS.SPM", std::string(13, '\0'));
  base->openUserConferenceFile();
  system.fake.failedLocks = 1000;
  EXPECT_EQ(fatalMessageOf([&] { readRecord(base->userConferenceFile, 1); }), "Disk read error: D:\\BBS\\MWORK\\USERS.SPM");
  // One open by the test and one for each of the 3 reopen rounds, 4 in all.
  EXPECT_EQ(system.fake.opened.size(), 1u + recordReopenRounds);
  // The last round left the handle open. On a closed one writeRecord would return silently and
  // nothing would be reported here or below.
  EXPECT_EQ(fatalMessageOf([&] { writeRecord(base->userConferenceFile, 1); }), "Disk write error: D:\\BBS\\MWORK\\USERS.SPM");
  EXPECT_THROW(writeRecord(base->userConferenceFile, 0), FatalCaught);
}

TEST_F(RecordFileTest, APathLongerThanEightyCharactersIsRefused) {
  useMainDirectory("C:\\" + std::string(62, 'D'));  // + "\MWORK\MCONF.DAT" = 81
  EXPECT_EQ(fatalMessageOf([&] { base->openConferenceFile(); }), "Path too long: " + base->mainDirectory() + "\\MWORK\\MCONF.DAT");
  useMainDirectory("C:\\" + std::string(61, 'D'));  // exactly 80 fits
  EXPECT_NE(base->openConferenceFile(), nullptr);
}

// The start-up against real files.
class StartVelmorFilesTest : public VelmorFilesTest {
 protected:
  velmor_fixture::VelmorTree tree{scratch.path() / "BBS"};
};

TEST_F(StartVelmorFilesTest, AMissingOrShortSystemFileIsReportedCorrupt) {
  // 9999 is no length but marks the case of no file at all. It comes last, so that the size check
  // after the loop sees the file that case created. 4095 is one byte short of the record.
  for (size_t length : {size_t{0}, size_t{4095}, size_t{9999}}) {
    if (length == 9999) {
      std::filesystem::remove(tree.path("SYSDAT1.DAT"));
    } else {
      testing_support::writeWholeFile(tree.path("SYSDAT1.DAT"), std::string(length, 'x'));
    }
    // A missing file gives the same message as a short one: opening creates it empty, and the
    // minimum of one record then fails.
    EXPECT_EQ(fatalMessageOf([&] { base->start(); }), "Possibly Corrupted Data File: " + storedPath("SYSDAT1.DAT"))
        << length;
  }
  EXPECT_EQ(std::filesystem::file_size(tree.path("SYSDAT1.DAT")), 0u);  // the missing one was created empty
}

TEST_F(StartVelmorFilesTest, ReadsTheSystemRecordCountsAndOpensTheUserFiles) {
  tree.writeSystem("Sam Sysop");
  tree.addConference("One");
  tree.addConference("Two");
  tree.addConference("Three");
  // Two records of 4096 bytes and 5 bytes over, which must not count as a third area.
  testing_support::writeWholeFile(tree.path("MWORK\\FAREA.DAT"), std::string(2 * 4096 + 5, '\0'));
  base->start();
  EXPECT_EQ(base->systemFile.record.sysopName(), "Sam Sysop");
  // The handle is closed again, yet the name above is still readable: closing leaves the record
  // buffer alone.
  EXPECT_FALSE(base->systemFile.openFlag);
  EXPECT_EQ(base->conferenceCount, 3);
  EXPECT_EQ(base->fileAreaCount, 2);
  EXPECT_FALSE(base->conferenceFile.openFlag);
  EXPECT_FALSE(base->fileAreaFile.openFlag);
  for (RecordFile* open : std::initializer_list<RecordFile*>{&base->userFile, &base->userConferenceFile, &base->userSpfFile,
                                                              &base->userIndexFiles[0], &base->userIndexFiles[1]})
    EXPECT_TRUE(open->openFlag) << open->storedPath;
  EXPECT_EQ(base->userIndexFiles[1].storedPath, storedPath("MWORK\\ALIAS.IDX"));
}

TEST_F(StartVelmorFilesTest, AMissingConferenceFileCountsNoConferences) {
  tree.writeSystem("Sam Sysop");
  std::filesystem::remove(tree.path("MWORK\\MCONF.DAT"));
  base->start();
  EXPECT_EQ(base->conferenceCount, 0);
  EXPECT_EQ(std::filesystem::file_size(tree.path("MWORK\\MCONF.DAT")), 0u);
}

TEST_F(StartVelmorFilesTest, AMissingDirectoryCannotBeOpened) {
  tree.writeSystem("Sam Sysop");
  std::filesystem::remove_all(tree.path("MWORK"));
  // SYSDAT1.DAT lies outside the removed directory and still opens, so the conference file is the
  // first to fail. Creating it fails too, as a file cannot be created in a missing directory.
  EXPECT_EQ(fatalMessageOf([&] { base->start(); }), "Unable to open: " + storedPath("MWORK\\MCONF.DAT") + " (No such file or directory)");
}

}  // namespace
