#include "export/msgid_store.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <string>

#include "fake_system.h"
#include "test_support.h"

using testing_support::CatchFatal;
using testing_support::FatalCaught;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

class MsgidStore : public ::testing::Test {
 protected:
  MsgidStore() { setClock(0x65000000); }
  // Seconds since 1970.
  void setClock(int64_t seconds) { host.now = seconds * 1000000000; }
  int64_t clockNow() const { return host.now / 1000000000; }
  std::string file() { return readWholeFile(dir.path() / "msgid.dat"); }

  TempDir dir;
  testing_support::HostSystemWithClock host;
  MsgidSerials serials;
};

std::string le32(uint32_t v) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return bytes;
}

TEST_F(MsgidStore, FileLayoutWrittenOutByHand) {
  EXPECT_EQ(serials.reserveSerial(2, 41, 0xAABBCCDD), 0x65000000u) << "seeded from the clock";
  EXPECT_EQ(serials.reserveSerial(2, 42, 0x11223344), 0x65000001u);
  std::string expected = le32(0x65000010) + std::string(12, '\0')  // next serial: one block further
                         + std::string(1024 - 16, '\0')             // conference 1 unused
                         + std::string("\x02\0\0\0", 4) + le32(41) + le32(0x65000000) + le32(0xAABBCCDD)
                         + std::string("\x02\0\0\0", 4) + le32(42) + le32(0x65000001) + le32(0x11223344);
  EXPECT_EQ(file(), expected);
}

TEST_F(MsgidStore, UniqueOverManyRunsAndConferencesAndFollowsTheClock) {
  std::set<uint32_t> seen;
  int reserved = 0;
  for (int run = 0; run < 40; ++run) {
    // Runs a second apart, each exporting a few messages into three
    // conferences; every pass closes the file, leaving its block's rest.
    setClock(clockNow() + (run % 3 == 0 ? 1 : 0));
    for (int16_t conference : {1, 7, 300}) {
      for (int m = 0; m < 5 + run % 20; ++m) {
        seen.insert(serials.reserveSerial(conference, run * 100 + m, static_cast<uint32_t>(m)));
        ++reserved;
      }
      serials.close();
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(reserved));
  // A day later the serials start at the clock again.
  setClock(clockNow() + 86400);
  EXPECT_EQ(serials.reserveSerial(1, 99999, 1), static_cast<uint32_t>(clockNow()));
  EXPECT_GT(static_cast<uint32_t>(clockNow()), *seen.rbegin());
}

TEST_F(MsgidStore, TheLastMessagesOfAConferenceKeepTheirSerials) {
  uint32_t first = serials.reserveSerial(5, 10, 0xF00D);
  uint32_t second = serials.reserveSerial(5, 11, 0xBEEF);
  uint32_t other = serials.reserveSerial(6, 11, 0xBEEF);
  serials.close();  // the run is killed before message 11 is published
  EXPECT_EQ(serials.reserveSerial(5, 11, 0xBEEF), second) << "the same message gets its serial again";
  EXPECT_EQ(serials.reserveSerial(6, 11, 0xBEEF), other) << "per conference";
  uint32_t next = serials.reserveSerial(5, 12, 0xBEEF);
  EXPECT_NE(next, first);
  EXPECT_NE(next, second);
  EXPECT_NE(next, other);
  EXPECT_EQ(serials.reserveSerial(5, 12, 0xBEEF), next);
  serials.close();
  EXPECT_NE(serials.reserveSerial(5, 12, 0xCAFE), next) << "another message under the same number";
  EXPECT_EQ(serials.reserveSerial(5, 10, 0xF00D), first) << "the last 32 messages are remembered";
}

// A batch of 32 whose numbers lie 32 apart (the messages between them not
// exported) all keep their serials when the batch goes out again; the 33rd
// message after them pushes out the oldest.
TEST_F(MsgidStore, TheLast32ExportsWhateverTheirNumbers) {
  std::vector<uint32_t> first;
  for (int32_t i = 0; i < 32; ++i) first.push_back(serials.reserveSerial(9, 5 + 32 * i, 0xF00D));
  serials.close();
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(serials.reserveSerial(9, 5 + 32 * i, 0xF00D), first[i]) << i;
  uint32_t newer = serials.reserveSerial(9, 5 + 32 * 32, 0xF00D);
  EXPECT_GT(newer, first.back());
  EXPECT_NE(serials.reserveSerial(9, 5, 0xF00D), first[0]) << "the oldest went";
  serials.close();
  EXPECT_EQ(serials.reserveSerial(9, 5 + 32 * 31, 0xF00D), first[31]) << "the rest stay, on disk";
}

TEST_F(MsgidStore, DamagedOrAheadFiles) {
  writeWholeFile(dir.path() / "msgid.dat", "");  // killed between the create and its write
  EXPECT_EQ(serials.reserveSerial(1, 1, 1), 0x65000000u);
  serials.close();

  writeWholeFile(dir.path() / "msgid.dat", le32(0x70000000));  // serials ahead of the clock, header cut
  EXPECT_EQ(serials.reserveSerial(3, 1, 1), 0x70000000u) << "never back to the clock";
  EXPECT_EQ(file().substr(0, 4), le32(0x70000010));
  serials.close();

  CatchFatal fatal;
  std::string message;
  try {
    serials.reserveSerial(0, 1, 1);
  } catch (const FatalCaught& caught) {
    message = caught.what();
  }
  EXPECT_EQ(message, "0 is an invalid local conference!");
}

}  // namespace
