/*
 * Runs the duplicate ring against files in a temporary directory and checks both the bytes on disk
 * and the two rings in memory. The fixture owns the live and the sorted ring and lends them to one
 * DupeRingFile, so a test can spoil the memory before a load and look at it afterwards. Loading,
 * adding, wrapping and sorting come first, then the cases where the file or its lock can't be had.
 * Those must end the run, and where a ring file already exists its bytes must stay as they were.
 */
#include "fidomsg/dupe_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_system.h"
#include "platform/system.h"
#include "test_support.h"

using testing_support::CatchFatal;
using testing_support::fatalMessageOf;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

// rings_ points into ring_ and sorted_ and is declared last, so it is destroyed first and closes
// its file while the rings and the directory still exist.
class RingTest : public ::testing::Test {
 protected:
  // The flag outlives the fixture, so a test that turns it on would otherwise change the tests
  // after it.
  ~RingTest() override { sharingActive() = false; }
  DupeRing ring_, sorted_;
  TempDir dir_;
  CatchFatal fatal_;
  DupeRingFile rings_{ring_, sorted_};
};

TEST_F(RingTest, MissingFileBecomesZeroRingOnDisk) {
  // Leftovers of an earlier conference: a load that only created the file and kept the memory as
  // it was would fail below.
  ring_.nextSlot = 17;
  ring_.crcs[3] = 99;
  rings_.load(12);
  EXPECT_EQ(readWholeFile("12.crc"), std::string(20004, '\0'));
  EXPECT_EQ(ring_.nextSlot, 0u);
  EXPECT_EQ(ring_.crcs[3], 0u);
}

TEST_F(RingTest, SavedLittleEndianAndLoadedBack) {
  rings_.load(3);
  rings_.add(0x11223344u);
  rings_.add(0xAABBCCDDu);
  rings_.save(3);
  std::string bytes = readWholeFile("3.crc");
  ASSERT_EQ(bytes.size(), 20004u);
  // Next slot 2, the two values with their low byte first, then the still empty third slot. The
  // length is given because the bytes contain NULs.
  EXPECT_EQ(bytes.substr(0, 16), std::string("\x02\0\0\0\x44\x33\x22\x11\xDD\xCC\xBB\xAA\0\0\0\0", 16));
  EXPECT_EQ(bytes.substr(12), std::string(20004 - 12, '\0'));
  // Wiped so that the values checked next can only have come from the file.
  ring_ = DupeRing{};
  rings_.load(3);
  EXPECT_EQ(ring_.nextSlot, 2u);
  EXPECT_EQ(ring_.crcs[0], 0x11223344u);
  EXPECT_EQ(ring_.crcs[1], 0xAABBCCDDu);
}

TEST_F(RingTest, ShortFileAndWildNextSlotStayInsideTheRing) {
  // 14 bytes: next slot 7,000,000, two values and half of a third.
  writeWholeFile("5.crc", std::string("\xC0\xCF\x6A\x00\x01\0\0\0\x02\0\0\0\x03\x03", 14));
  // Stale values in two slots the short file doesn't fill: after the next slot's 4 bytes, 10
  // remain, enough for slots 0 and 1 and half of slot 2.
  ring_.crcs[2] = ring_.crcs[4999] = 0x55u;
  rings_.load(5);
  EXPECT_EQ(ring_.nextSlot, 7000000u % 5000);
  EXPECT_EQ(ring_.crcs[0], 1u);
  EXPECT_EQ(ring_.crcs[1], 2u);
  EXPECT_EQ(ring_.crcs[2], 0u);  // the partial value is dropped
  EXPECT_EQ(ring_.crcs[4999], 0u);
  rings_.add(9);
  // 7,000,000 is 1,400 times 5,000, so this is slot 0 and the 9 replaces the 1 read from the file.
  EXPECT_EQ(ring_.crcs[7000000u % 5000], 9u);

  writeWholeFile("8.crc", "");
  rings_.load(8);
  EXPECT_EQ(ring_.nextSlot, 0u);
  EXPECT_EQ(ring_.crcs[7000000u % 5000], 0u);

  writeWholeFile("9.crc", std::string("\x88\x13\0\0", 4));  // exactly 5,000
  rings_.load(9);
  EXPECT_EQ(ring_.nextSlot, 0u);
}

TEST_F(RingTest, WrapsAfter5000AndOverwritesTheOldest) {
  rings_.load(1);
  // Value i lands in slot i - 1, so slots 0 to 4,998 are filled and one is left before the wrap.
  for (uint32_t i = 1; i <= 4999; ++i) rings_.add(i);
  EXPECT_EQ(ring_.nextSlot, 4999u);
  rings_.add(5000);
  EXPECT_EQ(ring_.crcs[4999], 5000u);
  EXPECT_EQ(ring_.nextSlot, 0u);
  rings_.add(5001);
  EXPECT_EQ(ring_.crcs[0], 5001u);
  EXPECT_EQ(ring_.crcs[1], 2u);
  EXPECT_EQ(ring_.nextSlot, 1u);
}

TEST_F(RingTest, SortedCopyFindsEveryValueAndZeroOnlyWhileSlotsAreUnused) {
  rings_.load(1);
  // Values on both sides of 0x80000000 catch a sort or search that compares them as signed; the
  // two 7s put a duplicate in the ring.
  std::vector<uint32_t> added = {0xFFFFFFFFu, 1, 0x80000000u, 7, 7, 0x7FFFFFFFu};
  // The low bit keeps these values odd, so 0, 2 and 0xFFFFFFFE, looked up below, can't turn up by
  // chance.
  for (uint32_t i = 0; i < 3000; ++i) added.push_back((i * 2654435761u) | 1);
  for (uint32_t value : added) rings_.add(value);
  rings_.sort();
  std::vector<uint32_t> expected(ring_.crcs, ring_.crcs + ringSlots);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(std::vector<uint32_t>(sorted_.crcs, sorted_.crcs + ringSlots), expected);
  EXPECT_EQ(sorted_.nextSlot, ring_.nextSlot);
  EXPECT_EQ(ring_.crcs[0], 0xFFFFFFFFu) << "the live ring keeps its order";
  for (uint32_t value : added) {
    int slot = rings_.findInSorted(value);
    ASSERT_NE(slot, -1) << value;
    EXPECT_EQ(sorted_.crcs[slot], value);
  }
  EXPECT_NE(rings_.findInSorted(0), -1);  // slots never written hold 0
  EXPECT_EQ(rings_.findInSorted(2), -1);
  EXPECT_EQ(rings_.findInSorted(0xFFFFFFFEu), -1);

  for (uint32_t i = 0; i < 5000; ++i) rings_.add(i + 10);  // every slot written
  // Lookups go to the sorted copy, which knows nothing of later adds until it is sorted again. The
  // values 10 to 5,009 then lie in slots 0 to 4,999.
  rings_.sort();
  EXPECT_EQ(rings_.findInSorted(0), -1);
  EXPECT_EQ(rings_.findInSorted(10), 0);
  EXPECT_EQ(rings_.findInSorted(5009), 4999);
  EXPECT_EQ(rings_.findInSorted(5010), -1);
}

TEST_F(RingTest, RingFileHeldByAnotherEndsTheRunAndIsNotReplaced) {
  // Filled with 7s, so a fresh ring of zeros written in its place would show.
  std::string original(20004, '\x07');
  writeWholeFile("4.crc", original);
  platform::OpenResult holder = platform::os().open("4.CRC", "r+b", ShareMode::DenyWrite);
  ASSERT_TRUE(holder.file);
  EXPECT_EQ(fatalMessageOf([&] { rings_.load(4); }), "Unable to open: 4.CRC (locked by another program)");
  EXPECT_EQ(fatalMessageOf([&] { rings_.save(4); }), "Disk write error: 4.CRC! (locked by another program)");
  holder.file.reset();
  EXPECT_EQ(readWholeFile("4.crc"), original);
}

TEST_F(RingTest, RingLockedByAnotherNodeEndsTheRunAndIsNotReplaced) {
  std::string original(20004, '\x07');
  writeWholeFile("6.crc", original);
  sharingActive() = true;
  // DenyNone lets the second open through, so the failure comes at the read and the message
  // differs from that of a file that can't be opened.
  platform::OpenResult holder = platform::os().open("6.CRC", "r+b", ShareMode::DenyNone);
  ASSERT_TRUE(holder.file);
  ASSERT_TRUE(holder.file->tryLock(100, 4));
  EXPECT_EQ(fatalMessageOf([&] { rings_.load(6); }), "Disk read error: 6.CRC! (locked by another program)");
  holder.file.reset();
  EXPECT_EQ(readWholeFile("6.crc"), original);
}

TEST_F(RingTest, WriteThatCannotGetItsLockEndsTheRun) {
  testing_support::UseFakeSystem system;
  sharingActive() = true;
  system.fake.failedLocks = 100;
  EXPECT_EQ(fatalMessageOf([&] { rings_.save(7); }), "Disk write error: 7.CRC!");
}

}  // namespace
