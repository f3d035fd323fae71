/*
 * Checks path joining, open retries, region locks, text-mode lines and late handle destruction.
 * Most open and lock tests run on a fake system whose counters show how often the code paused,
 * locked and unlocked, and whose settings make the next opens or locks fail. The line-reading and
 * exit-routine tests use files in a temporary directory instead. Tests that switch sharingActive
 * on switch it off again at their end.
 */
#include "sharedio/shared_io.h"

#include <gtest/gtest.h>

#include "fake_system.h"
#include "test_support.h"

using testing_support::CatchFatal;
using testing_support::UseFakeSystem;

namespace {

// The cases cover a missing, a present and a root backslash, an empty directory, and a percent
// sign that would be altered if the text were used as a format.
TEST(BuildDataPath, JoinsWithOneBackslashAndCopiesTextAsIs) {
  struct Case {
    const char* directory;
    const char* expected;
  } cases[] = {
      {"D:\\BBS", "D:\\BBS\\MWORK\\MCONF.DAT"},
      {"D:\\BBS\\", "D:\\BBS\\MWORK\\MCONF.DAT"},
      {"D:\\", "D:\\MWORK\\MCONF.DAT"},
      {"", "\\MWORK\\MCONF.DAT"},
      {"C:\\100%s", "C:\\100%s\\MWORK\\MCONF.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(buildDataPath(c.directory, "MWORK\\MCONF.DAT"), c.expected);
}

TEST(OpenShared, MissingEndsAtOnceAndConflictsAreRetried) {
  CatchFatal shortRetries;
  UseFakeSystem system;
  bool missing = false;
  EXPECT_EQ(openShared("A.DAT", "r+b", ShareMode::DenyNone, &missing), nullptr);
  EXPECT_TRUE(missing);
  EXPECT_EQ(system.fake.pauses, 0);

  system.fake.files["A.DAT"] = std::make_shared<testing_support::FakeSystem::FakeFileData>();
  // Two busy opens leave the third attempt to succeed, hence two pauses.
  system.fake.busyOpens = 2;
  EXPECT_NE(openShared("A.DAT", "r+b", ShareMode::DenyNone, &missing), nullptr);
  EXPECT_EQ(system.fake.pauses, 2);

  // More conflicts than the policy has attempts, so every attempt fails. The pause counter adds up
  // across calls and is cleared first.
  system.fake.busyOpens = 100;
  system.fake.pauses = 0;
  EXPECT_EQ(openShared("A.DAT", "r+b", ShareMode::DenyNone, &missing), nullptr);
  EXPECT_FALSE(missing);
  EXPECT_EQ(system.fake.pauses, 3);  // a pause after every failed attempt, the last too
}

TEST(OpenShared, APermissionErrorOrReadOnlyFileSystemIsNotWaitedOut) {
  CatchFatal shortRetries;
  UseFakeSystem system;
  system.fake.files["A.DAT"] = std::make_shared<testing_support::FakeSystem::FakeFileData>();
  // Only one open is refused: a retry would succeed and break the null expectation below.
  system.fake.deniedOpens = 1;
  platform::OpenStatus status;
  EXPECT_EQ(openShared("A.DAT", "r+b", ShareMode::DenyNone, &status), nullptr);
  EXPECT_EQ(status, platform::OpenStatus::Denied);
  EXPECT_EQ(system.fake.pauses, 0);
}

TEST(LockedTransfers, LockOnlyWhenSharingIsActiveAndNeverForZeroBytes) {
  CatchFatal shortRetries;
  UseFakeSystem system;
  StreamHandle handle = openShared("B.DAT", "w+b", ShareMode::DenyNone);
  ASSERT_NE(handle, nullptr);
  Stream* stream = handle.get();
  sharingActive() = false;
  EXPECT_EQ(lockedWrite("abcd", 2, 2, stream), 2u);
  EXPECT_EQ(system.fake.lockCalls + system.fake.unlockCalls, 0);

  sharingActive() = true;
  // Zero items, and below zero-sized items, both give a length of 0, which takes no lock even
  // while sharing is active.
  EXPECT_EQ(lockedWrite("ef", 1, 0, stream), 0u);
  EXPECT_EQ(lockedRead(nullptr, 0, 5, stream), 0u);
  EXPECT_EQ(system.fake.lockCalls, 0);

  EXPECT_EQ(lockedWrite("ef", 2, 1, stream), 1u);
  EXPECT_EQ(system.fake.lockCalls, 1);
  EXPECT_EQ(system.fake.unlockCalls, 1);

  // A lock that never comes: nothing moves and the position stays.
  system.fake.failedLocks = 100;
  // The position is 6 here, after "abcd" and "ef".
  int64_t before = stream->tell();
  EXPECT_EQ(lockedWrite("gh", 2, 1, stream), 0u);
  EXPECT_EQ(stream->tell(), before);
  EXPECT_EQ(system.fake.files["B.DAT"]->bytes, "abcdef");
  EXPECT_EQ(system.fake.pauses, 3);

  // A lock held for a while by another node: waited out.
  system.fake.failedLocks = 2;
  // The writes left the position at the end, so the read has to start over from 0.
  stream->seek(0, platform::SeekFrom::Start);
  char buffer[6];
  EXPECT_EQ(lockedRead(buffer, 6, 1, stream), 1u);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  sharingActive() = false;
}

TEST(LockedReadLine, EmptyFileTakesNoLockAndTextModeReadsDosLines) {
  testing_support::TempDir dir;
  CatchFatal shortRetries;
  sharingActive() = true;
  testing_support::writeWholeFile("empty.txt", "");
  StreamHandle empty = openShared("EMPTY.TXT", "r+t", ShareMode::DenyNone);
  char line[16];
  // A length of 0 counts as locked, so the null comes from the read finding no line.
  EXPECT_EQ(lockedReadLine(line, sizeof line, empty.get()), nullptr);

  // The literal is split after \x1A because the "a" of "after" would otherwise be taken as another
  // hex digit.
  testing_support::writeWholeFile("t.txt", std::string("one\r\ntwo\rthree\r\n0123456789ABCDEFGH\r\nlast\x1A" "after\r\n"));
  StreamHandle text = openShared("T.TXT", "r+t", ShareMode::DenyNone);
  ASSERT_NE(text, nullptr);
  std::vector<std::string> lines;
  while (lockedReadLine(line, sizeof line, text.get())) lines.emplace_back(line);
  // A 16-byte buffer takes 15 characters and the terminator, so the long line arrives in two
  // pieces. CR LF becomes a newline, a lone CR stays, and the 0x1A byte ends the text.
  std::vector<std::string> expected = {"one\n", "two\rthree\n", "0123456789ABCDE", "FGH\n", "last"};
  EXPECT_EQ(lines, expected);
  // Counts the bytes on disk, CRs and the text after 0x1A included: 5 + 11 + 20 + 12.
  EXPECT_EQ(fileLength(text.get()), 48);
  sharingActive() = false;
}

// The exit routine closes every descriptor but frees no stream; a handle in
// static storage is destroyed after it. By then the descriptor number may
// belong to a file opened since (the kernel hands out the lowest free one),
// which the late handle must leave open.
TEST(StreamHandle, AHandleDestroyedAfterTheExitRoutineLeavesAReusedDescriptorAlone) {
  testing_support::TempDir dir;
  CatchFatal shortRetries;
  testing_support::writeWholeFile("A.DAT", "aaaa");
  testing_support::writeWholeFile("B.DAT", "bbbb");
  StreamHandle late = openShared("A.DAT", "r+b", ShareMode::DenyNone);
  ASSERT_NE(late, nullptr);
  closeAllFiles();
  char bytes[4];
  EXPECT_EQ(late->read(bytes, 1, 4), 0u);  // closed: every later call fails

  // Opened while late still exists, so this file can receive the descriptor number that late used
  // to have.
  StreamHandle reused = openShared("B.DAT", "r+b", ShareMode::DenyNone);
  ASSERT_NE(reused, nullptr);
  // Destroys the old stream now; the read below succeeds only if that left the new file open.
  late.reset();
  EXPECT_EQ(reused->read(bytes, 1, 4), 4u);
  EXPECT_EQ(std::string(bytes, 4), "bbbb");
}

}  // namespace
