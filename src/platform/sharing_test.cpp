// Sharing modes and region locks between opens, in one process (OFD locks
// conflict between two opens of one process) and between two processes.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/system.h"
#include "sharedio/shared_io.h"
#include "test_support.h"

using platform::OpenStatus;
using platform::ShareMode;
using testing_support::CatchFatal;
using testing_support::TempDir;

namespace {

// Without keep, the result dies on return, which closes the file and drops its marks, so such a
// call only probes. With keep, the caller's OpenResult holds the open and its sharing mode.
OpenStatus openStatus(const char* path, const char* mode, ShareMode share, platform::OpenResult* keep = nullptr) {
  platform::OpenResult result = platform::os().open(path, mode, share);
  OpenStatus status = result.status;
  if (keep) *keep = std::move(result);
  return status;
}

TEST(SharingModes, DenyWriteExcludesEveryOtherOpenAndIsExcludedByThem) {
  TempDir dir;
  testing_support::writeWholeFile("f.dat", "data");
  platform::OpenResult first, second;
  ASSERT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyNone, &first), OpenStatus::Opened);
  EXPECT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyNone, &second), OpenStatus::Opened);
  // Both opens above still hold their shared "open" marks, so the deny-write probe finds a
  // conflict.
  EXPECT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyWrite), OpenStatus::Busy);
  // A refused "w+b" must not have emptied the file.
  EXPECT_EQ(openStatus("F.DAT", "w+b", ShareMode::DenyWrite), OpenStatus::Busy);
  EXPECT_EQ(testing_support::readWholeFile("f.dat"), "data");
  // Both have to go: either one left open would keep the deny-write open below Busy.
  first.file.reset();
  second.file.reset();

  platform::OpenResult exclusive;
  ASSERT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyWrite, &exclusive), OpenStatus::Opened);
  EXPECT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyNone), OpenStatus::Busy);
  EXPECT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyWrite), OpenStatus::Busy);
  exclusive.file.reset();
  EXPECT_EQ(openStatus("F.DAT", "r+b", ShareMode::DenyNone), OpenStatus::Opened);
}

TEST(SharingModes, MissingAndExclusiveCreate) {
  TempDir dir;
  EXPECT_EQ(openStatus("NONE.DAT", "r+b", ShareMode::DenyNone), OpenStatus::Missing);
  // Even a creating mode reports Missing when the directory itself is absent.
  EXPECT_EQ(openStatus("NODIR\\NONE.DAT", "w+b", ShareMode::DenyNone), OpenStatus::Missing);
  EXPECT_EQ(openStatus("13.MSG", "w+bx", ShareMode::DenyWrite), OpenStatus::Opened);
  EXPECT_TRUE(std::filesystem::exists("13.msg"));
  // The first create was closed at once, so the refusal comes from the name alone and is Exists,
  // not Busy.
  EXPECT_EQ(openStatus("13.MSG", "w+bx", ShareMode::DenyWrite), OpenStatus::Exists);
  testing_support::writeWholeFile("14.MSG", "taken");
  EXPECT_EQ(openStatus("14.msg", "w+bx", ShareMode::DenyWrite), OpenStatus::Exists);
  EXPECT_EQ(testing_support::readWholeFile("14.MSG"), "taken");
}

TEST(RegionLocks, ExactRegionsConflictBetweenOpens) {
  TempDir dir;
  testing_support::writeWholeFile("r.dat", std::string(100, 'x'));
  platform::OpenResult a, b;
  ASSERT_EQ(openStatus("R.DAT", "r+b", ShareMode::DenyNone, &a), OpenStatus::Opened);
  ASSERT_EQ(openStatus("R.DAT", "r+b", ShareMode::DenyNone, &b), OpenStatus::Opened);
  // Locks bytes 10 to 19. The tries below touch its last byte (19) and its first (0 to 10 includes
  // 10), then its two neighbours, 20 to 24 and 0 to 9, which share no byte with it.
  ASSERT_TRUE(a.file->tryLock(10, 10));
  EXPECT_FALSE(b.file->tryLock(19, 1));
  EXPECT_FALSE(b.file->tryLock(0, 11));
  EXPECT_TRUE(b.file->tryLock(20, 5));
  EXPECT_TRUE(b.file->tryLock(0, 10));
  a.file->unlock(10, 10);
  EXPECT_TRUE(b.file->tryLock(10, 10));
}

// Another process holds a region (or a deny-write open) for a while; the
// locked transfer (or the open) waits in pauses and then succeeds.
TEST(RegionLocks, TwoProcessesWaitForEachOther) {
  TempDir dir;
  CatchFatal shortRetries;
  // 200 attempts 10 ms apart give about two seconds of waiting, well over the 300 ms the child
  // holds its locks.
  retryPolicy() = RetryPolicy{200, 10};
  // While this is false the shared calls take no locks, so the write would not wait at all. It is
  // put back at the end for later tests.
  sharingActive() = true;
  testing_support::writeWholeFile("h.dat", std::string(8, '\0'));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child opens its files after the fork. Opens made before it would be shared by both
  // processes, and their locks would not conflict.
  pid_t child = fork();
  if (child == 0) {
    platform::OpenResult held = platform::os().open("H.DAT", "r+b", ShareMode::DenyNone);
    platform::OpenResult denied = platform::os().open("LOCKED.DAT", "w+b", ShareMode::DenyWrite);
    // Exit code 2 reports a failed setup to the parent's waitpid check.
    if (!held.file || !denied.file || !held.file->tryLock(0, 4)) _exit(2);
    (void)!write(ready[1], "x", 1);
    usleep(300 * 1000);
    // Ends the child without running destructors or the rest of the test program; the kernel
    // closes its descriptors and so releases the locks.
    _exit(0);
  }
  char c;
  // Blocks until the child's byte arrives, which is sent only once its region lock and deny-write
  // open are in place.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  auto start = std::chrono::steady_clock::now();
  StreamHandle stream = openShared("H.DAT", "r+b", ShareMode::DenyNone);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(lockedWrite("abcd", 4, 1, stream.get()), 1u);
  // The child sleeps 300 ms after its signal. Asking for only 100 leaves room for a parent that is
  // scheduled late, yet still proves that the write waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  stream.reset();
  // The child created this file under deny-write, so this open succeeds only once that mark is
  // gone.
  EXPECT_NE(openShared("LOCKED.DAT", "r+b", ShareMode::DenyNone), nullptr);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child wrote nothing to these bytes, so "abcd" shows that the delayed write arrived.
  EXPECT_EQ(testing_support::readWholeFile("h.dat").substr(0, 4), "abcd");
  sharingActive() = false;
}

}  // namespace
