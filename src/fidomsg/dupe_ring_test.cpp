#include "fidomsg/dupe_ring.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/system.h"
#include "test_support.h"

using testing_support::CatchFatal;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

class RingTest : public ::testing::Test {
 protected:
  RingTest() {
    dupeRing = &ring_;
    sortedRing = &sorted_;
  }
  ~RingTest() override {
    dupeRing = nullptr;
    sortedRing = nullptr;
  }
  DupeRing ring_, sorted_;
  TempDir dir_;
  CatchFatal fatal_;
};

TEST(Crc32Text, MatchesZlib) {
  for (const std::string& text : {std::string(), std::string("a"), std::string("123456789"), std::string("Hello, world\r\n"), std::string(1000, '\xE9')}) {
    uLong expected = crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    EXPECT_EQ(crc32Text(text.c_str()), static_cast<uint32_t>(expected)) << text;
  }
  EXPECT_EQ(crc32Text("123456789"), 0xCBF43926u);
}

TEST_F(RingTest, MissingFileBecomesZeroRingOnDisk) {
  loadDupeRing(12);
  EXPECT_EQ(readWholeFile("12.crc"), std::string(20004, '\0'));
}

TEST_F(RingTest, SavedLittleEndianAndLoadedBack) {
  loadDupeRing(3);
  addToDupeRing(0x11223344u);
  addToDupeRing(0xAABBCCDDu);
  saveDupeRing(3);
  std::string bytes = readWholeFile("3.crc");
  ASSERT_EQ(bytes.size(), 20004u);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x02\0\0\0\x44\x33\x22\x11\xDD\xCC\xBB\xAA", 12));
  ring_ = DupeRing{};
  loadDupeRing(3);
  EXPECT_EQ(ring_.nextSlot, 2u);
  EXPECT_EQ(ring_.crcs[1], 0xAABBCCDDu);
}

TEST_F(RingTest, ShortFileAndWildNextSlotStayInsideTheRing) {
  // 12 bytes: next slot 7,000,000 and two values; the rest reads as zero.
  writeWholeFile("5.crc", std::string("\xC0\xCF\x6A\x00\x01\0\0\0\x02\0\0\0", 12));
  loadDupeRing(5);
  EXPECT_EQ(ring_.nextSlot, 7000000u % 5000);
  EXPECT_EQ(ring_.crcs[0], 1u);
  EXPECT_EQ(ring_.crcs[1], 2u);
  EXPECT_EQ(ring_.crcs[2], 0u);
  addToDupeRing(9);
  EXPECT_EQ(ring_.crcs[7000000u % 5000], 9u);
}

TEST_F(RingTest, WrapsAfter5000AndOverwritesTheOldest) {
  loadDupeRing(1);
  for (uint32_t i = 1; i <= 5000; ++i) addToDupeRing(i);
  EXPECT_EQ(ring_.nextSlot, 0u);
  EXPECT_EQ(ring_.crcs[4999], 5000u);
  addToDupeRing(5001);
  EXPECT_EQ(ring_.crcs[0], 5001u);
  EXPECT_EQ(ring_.nextSlot, 1u);
}

TEST_F(RingTest, SortedCopyFindsEveryValueAndZeroWhileSlotsAreUnused) {
  loadDupeRing(1);
  for (uint32_t i = 0; i < 3000; ++i) addToDupeRing((i * 2654435761u) | 1);
  sortDupeRing();
  for (int i = 1; i < ringSlots; ++i) ASSERT_LE(sorted_.crcs[i - 1], sorted_.crcs[i]);
  for (uint32_t i = 0; i < 3000; ++i) EXPECT_NE(findInSortedRing((i * 2654435761u) | 1), -1);
  EXPECT_NE(findInSortedRing(0), -1);  // unused slots hold 0
  EXPECT_EQ(findInSortedRing(2), -1);
  EXPECT_EQ(ring_.crcs[0], 1u) << "the live ring keeps its order";
}

TEST_F(RingTest, HeldRingFileEndsTheRunAndIsNotReplaced) {
  std::string original(20004, '\x07');
  writeWholeFile("4.crc", original);
  platform::OpenResult holder = platform::os().open("4.CRC", "r+b", ShareMode::DenyWrite);
  ASSERT_TRUE(holder.file);
  EXPECT_THROW(loadDupeRing(4), testing_support::FatalCaught);
  EXPECT_THROW(saveDupeRing(4), testing_support::FatalCaught);
  holder.file.reset();
  EXPECT_EQ(readWholeFile("4.crc"), original);
}

}  // namespace
