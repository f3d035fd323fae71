/*
 * Exercises header search, header writes, the record limit and message text transfers. The search
 * and write tests run on a fake system that keeps file bytes in memory and logs opens and lock
 * calls, while the limit and text tests use real files under the scratch directory. Fatal errors
 * are observed as caught messages or exceptions, so a test can go on after one.
 */
#include "bbsdata/message_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "bbsdata/bbsdata_test_case.h"
#include "fake_system.h"
#include "test_bytes.h"

using testing_support::FakeSystem;
using testing_support::FatalCaught;
using testing_support::fatalMessageOf;
using testing_support::UseFakeSystem;

namespace {

// A zeroed 1024-byte header with only its message number set, the one field the search looks at.
std::string headerWithNumber(int32_t number) {
  std::string record(1024, '\0');
  testing_support::put32(record, 303, number);
  return record;
}

class HeaderSearchTest : public VelmorFilesTest {
 protected:
  HeaderSearchTest() { useMainDirectory("C:\\BBS"); }
  // The numbers must be given in rising order, since findFirstFrom relies on it. The file is
  // registered before the open, which would otherwise create an empty one.
  void headersNumbered(const std::vector<int32_t>& numbers) {
    auto data = std::make_shared<FakeSystem::FakeFileData>();
    for (int32_t number : numbers) data->bytes += headerWithNumber(number);
    system.fake.files["C:\\BBS\\MWORK\\M0001.HDR"] = data;
    headerFile.open(*base, 1);
  }
  UseFakeSystem system;
};

TEST_F(HeaderSearchTest, FindsTheFirstHeaderAtOrAboveTheNumber) {
  headersNumbered({10, 20, 30});
  struct Case {
    int32_t number;
    int16_t record;
  } cases[] = {{5, 1}, {10, 1}, {11, 2}, {20, 2}, {25, 3}, {30, 3}, {31, -1}, {-2147483647 - 1, 1}};
  // For 11 the binary search reads 20, then 10, and stops at record 1; the forward scan moves on
  // to record 2. For 31 it stops at record 3, and the scan runs out and gives -1.
  for (const Case& c : cases) EXPECT_EQ(headerFile.findFirstFrom(c.number), c.record) << c.number;
}

TEST_F(HeaderSearchTest, AnEmptyHeaderFileHasNoneAndIsCreated) {
  headerFile.open(*base, 1);
  EXPECT_EQ(headerFile.count(), 0);
  EXPECT_EQ(headerFile.findFirstFrom(0), -1);
  // The last open is the creating one, made after the file was found missing.
  EXPECT_EQ(system.fake.opened.back(), "C:\\BBS\\MWORK\\M0001.HDR w+b");
}

TEST_F(HeaderSearchTest, FiveThousandHeadersNeedAtMostFourteenReads) {
  std::vector<int32_t> numbers;
  for (int32_t n = 1; n <= 5000; ++n) numbers.push_back(n);
  headersNumbered(numbers);
  sharingActive() = true;  // every record read takes one lock: the lock calls count the reads
  for (int32_t number = 0; number <= 5001; ++number) {
    system.fake.lockCalls = 0;
    int16_t found = headerFile.findFirstFrom(number);
    EXPECT_EQ(found, number == 5001 ? -1 : std::max(number, 1)) << number;
    // 5000 is below 2^13 = 8192, so the binary search needs at most 13 reads. The scan then
    // rereads the record it stopped at, which already settles the answer for these consecutive
    // numbers: 13 + 1 = 14.
    EXPECT_LE(system.fake.lockCalls, 14) << number;
  }
  EXPECT_EQ(headerFile.findFirstFrom(4999), 4999);
  EXPECT_EQ(headerFile.record.msgNumber(), 4999);  // the buffer holds the last record read
}

TEST_F(HeaderSearchTest, HeaderFileNamesCarryFourDigitsAtLeast) {
  headerFile.open(*base, 7);
  headerFile.open(*base, 12345);
  EXPECT_EQ(system.fake.opened[0], "C:\\BBS\\MWORK\\M0007.HDR r+b");
  // Four digits are a minimum width, so 12345 keeps all five.
  EXPECT_EQ(headerFile.storedPath, "C:\\BBS\\MWORK\\M12345.HDR");
}

TEST_F(HeaderSearchTest, AWriteKeepsStatusByteZeroAndZeroesEverythingAfterIt) {
  auto data = std::make_shared<FakeSystem::FakeFileData>();
  data->bytes = std::string(1024, '\xAB');
  system.fake.files["C:\\BBS\\MWORK\\M0001.HDR"] = data;
  headerFile.open(*base, 1);
  headerFile.read(1);
  headerFile.write(1);
  headerFile.write(headerFile.count() + 1);  // appends
  ASSERT_EQ(data->bytes.size(), 2048u);
  // Both records came from the same buffer, so they must match: the first 320 bytes survive, and
  // the remaining 1024 - 320 = 704 are zeroed by the write.
  for (size_t record = 0; record < 2; ++record) {
    const std::string bytes = data->bytes.substr(record * 1024, 1024);
    EXPECT_EQ(bytes.substr(0, 320), std::string(320, '\xAB'));
    EXPECT_EQ(bytes.substr(320), std::string(704, '\0'));
  }
  headerFile.clearRecord();
  EXPECT_EQ(headerFile.record.bytes, MessageHeaderRecord().bytes);
}

// Size limits against real (sparse) files.
class HeaderLimitTest : public VelmorFilesTest {
 protected:
  velmor_fixture::VelmorTree tree{scratch.path() / "BBS"};
  // Growing an empty file by resize_file reaches about 32 MB without writing the records out.
  void headerFileOf(int32_t records) {
    std::filesystem::path file = tree.path("MWORK\\M0003.HDR");
    testing_support::writeWholeFile(file, "");
    std::filesystem::resize_file(file, static_cast<uintmax_t>(records) * 1024);
    headerFile.open(*base, 3);
  }
};

// The three sizes straddle the limit: 32766 leaves room for one more, 32767 can be read but not
// extended, and 32768 no longer fits a signed 16-bit count, so even a search ends the run.
TEST_F(HeaderLimitTest, AFullHeaderFileTakesNoFurtherRecord) {
  headerFileOf(32766);
  headerFile.requireRoom();
  EXPECT_EQ(headerFile.usableCount(), 32766);
  headerFileOf(32767);
  EXPECT_EQ(headerFile.usableCount(), 32767);
  EXPECT_EQ(fatalMessageOf([&] { headerFile.requireRoom(); }), "Message header file full: " + storedPath("MWORK\\M0003.HDR"));
  headerFileOf(32768);
  EXPECT_THROW(headerFile.findFirstFrom(1), FatalCaught);
  EXPECT_THROW(headerFile.usableCount(), FatalCaught);
}

class MessageTextTest : public VelmorFilesTest {
 protected:
  velmor_fixture::VelmorTree tree{scratch.path() / "BBS"};
};

TEST_F(MessageTextTest, AnAppendedTextEndsInItsNulAndReadsBack) {
  int conference = tree.addConference("Echo");
  tree.appendMessage(conference, {.lines = {"First"}});  // 7 bytes
  StreamHandle text = openMessageTextFile(*base, conference);
  TextPlacement placement = appendMessageText(text.get(), "Hello\r", 6);
  EXPECT_TRUE(placement.written);
  // "First", its carriage return and its NUL take 7 bytes, so the new text starts at offset 7;
  // "Hello\r" is 6 bytes and its NUL makes 7.
  EXPECT_EQ(placement.textOffset, 7);
  EXPECT_EQ(placement.textLength, 7);
  // Closes the stream so that nothing it still buffers is absent from the file read next.
  text.reset();
  EXPECT_EQ(testing_support::readWholeFile(tree.path("MWORK\\M0001.TXT")), std::string("First\r\0Hello\r\0", 14));

  text = openMessageTextFile(*base, conference);
  MessageHeaderRecord header;
  header.setTextOffset(placement.textOffset);
  header.setTextLength(placement.textLength);
  char buffer[16];
  EXPECT_EQ(readMessageText(text.get(), header, buffer, sizeof buffer), 7u);
  EXPECT_STREQ(buffer, "Hello\r");
}

TEST_F(MessageTextTest, AReadNeverGoesPastTheBufferAndAlwaysEndsInANul) {
  int conference = tree.addConference("Echo");
  tree.appendMessage(conference, {.lines = {"abcdefghij"}});  // 12 bytes
  StreamHandle text = openMessageTextFile(*base, conference);
  MessageHeaderRecord header;
  struct Case {
    int32_t offset, length;
    size_t capacity, delivered;
    const char* contents;
  } cases[] = {
      {0, 12, 8, 8, "abcdefg"},          // longer than the buffer: cut
      {0, 0x10000 + 3, 32, 3, "abc"},    // only the low 16 bits of the length count
      {6, 12, 32, 6, "ghij\r"},          // the file ends first: a short read
      {100, 12, 32, 0, ""},              // beyond the end
      {-5, 12, 32, 0, ""},               // no such place
  };
  for (const Case& c : cases) {
    char buffer[40];
    // The buffer is larger than the largest capacity, 32, so the byte just past each capacity
    // exists and must keep its X.
    std::memset(buffer, 'X', sizeof buffer);
    header.setTextOffset(c.offset);
    header.setTextLength(c.length);
    EXPECT_EQ(readMessageText(text.get(), header, buffer, c.capacity), c.delivered) << c.offset << " " << c.length;
    EXPECT_STREQ(buffer, c.contents);
    EXPECT_EQ(buffer[c.capacity], 'X') << "wrote past the buffer";
  }
}

TEST_F(MessageTextTest, ATextFileThatCannotBeOpenedIsNamedAsJoined) {
  // The main directory itself does not exist, so creating the text file fails as well as opening
  // it.
  useMainDirectory((scratch.path() / "nobbs").string());
  EXPECT_EQ(fatalMessageOf([&] { openMessageTextFile(*base, 12); }),
            "Unable to open: " + base->mainDirectory() + "\\MWORK\\M0012.TXT (No such file or directory)");
  // A missing text file in an existing directory is created.
  useMainDirectory(tree.mainDirectory());
  // The returned handle is dropped at once, which closes the file; only its creation matters here.
  openMessageTextFile(*base, 12);
  EXPECT_TRUE(std::filesystem::exists(tree.path("MWORK\\M0012.TXT")));
}

}  // namespace
