/*
 * Checks the pointer file class against real files in a temporary directory. The tests seed
 * HARLOW.HGH or leave it out, open it through the fixture's object, and compare pointers, bytes on
 * disk or the fatal message. An empty directory argument reaches the seeded file only while the
 * temporary directory is the current one.
 */
#include "bbsdata/high_pointer_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

using testing_support::CatchFatal;
using testing_support::fatalMessageOf;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;

// The fixture shares its name with the class it tests, so the member below needs the leading :: to
// name the global class.
class HighPointerFile : public ::testing::Test {
 protected:
  void TearDown() override { pointers.close(); }

  std::filesystem::path file() const { return dir.path() / "HARLOW.HGH"; }

  TempDir dir;
  CatchFatal fatal;
  ::HighPointerFile pointers;
};

TEST_F(HighPointerFile, ReadsLittleEndianSignedRecords) {
  // The length 16 is spelled out because the literal holds NUL bytes, the first of which would
  // otherwise end the string.
  writeWholeFile(file(), std::string("\x00\x00\x00\x80"    // conference 1
                                     "\x78\x56\x34\x12"    // conference 2
                                     "\xff\xff\xff\x7f"    // conference 3
                                     "\xeb\x32\xa4\xf8",   // conference 4
                                     16));
  pointers.open("");
  const struct {
    int16_t conference;
    int32_t expected;
  } cases[] = {{1, INT32_MIN}, {2, 0x12345678}, {3, INT32_MAX}, {4, -123456789}};
  for (const auto& c : cases) {
    EXPECT_EQ(pointers.read(c.conference), c.expected) << "conference " << c.conference;
  }
}

TEST_F(HighPointerFile, WritesOnlyTheFourBytesOfItsConference) {
  writeWholeFile(file(), std::string(48, '\xee'));
  pointers.open("");
  // Record 12 starts at (12 - 1) * 4 = 44, the last four of the 48 bytes; the 0xEE filling exposes
  // a stray write.
  EXPECT_EQ(pointers.write(12, -123456789), 1u);
  EXPECT_EQ(pointers.write(1, 0x01020304), 1u);
  pointers.flush();

  std::string expected(48, '\xee');
  expected.replace(0, 4, "\x04\x03\x02\x01");
  expected.replace(44, 4, "\xeb\x32\xa4\xf8");  // conference 12: bytes 44-47
  EXPECT_EQ(readWholeFile(file()), expected);
  EXPECT_EQ(pointers.count(), 12);
}

TEST_F(HighPointerFile, ShortFileCountsWholeRecordsAndFailsBeyondThem) {
  writeWholeFile(file(), std::string("\x05\x00\x00\x00\x07\x00\x00\x00\x09\x00", 10));
  pointers.open("");
  EXPECT_EQ(pointers.count(), 2);
  EXPECT_EQ(pointers.read(2), 7);
  // Record 3 starts at byte 8 and has only two of its four bytes, so the read is fatal, without a
  // system reason in parentheses.
  EXPECT_EQ(fatalMessageOf([&] { pointers.read(3); }), "Disk read error: High message pointer file!");
}

TEST_F(HighPointerFile, RecordBeforeTheFileIsADiskError) {
  writeWholeFile(file(), std::string(8, '\0'));
  pointers.open("");
  // Conference 0 works out to offset (0 - 1) * 4 = -4, which the seek refuses before any byte
  // moves.
  EXPECT_EQ(fatalMessageOf([&] { pointers.read(0); }), "Disk read error: High message pointer file! (Invalid argument)");
  EXPECT_EQ(fatalMessageOf([&] { (void)pointers.write(0, 1); }),
            "Disk write error: High message pointer file! (Invalid argument)");
  EXPECT_EQ(readWholeFile(file()), std::string(8, '\0'));
}

TEST_F(HighPointerFile, MissingFileIsCreatedEmptyAndAnExistingOneKept) {
  pointers.open("");
  EXPECT_EQ(pointers.count(), 0);
  pointers.close();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(std::filesystem::file_size(entry.path()), 0u);
  }
  EXPECT_EQ(files, 1);

  std::filesystem::remove_all(dir.path() / "harlow.hgh");
  std::filesystem::remove_all(file());
  writeWholeFile(file(), std::string("\x01\x02\x03\x04", 4));
  pointers.open("");
  EXPECT_EQ(pointers.count(), 1);
  pointers.close();
  EXPECT_EQ(readWholeFile(file()), std::string("\x01\x02\x03\x04", 4));
}

TEST_F(HighPointerFile, DirectoryPrefixGetsABackslash) {
  std::filesystem::create_directory(dir.path() / "sub");
  writeWholeFile(dir.path() / "sub" / "HARLOW.HGH", std::string(12, '\0'));
  pointers.open("sub");
  // Three entries prove the seeded file was reached; a newly created one would count 0.
  EXPECT_EQ(pointers.count(), 3);
}

// A file that exists but cannot be opened is never recreated in its place.
TEST_F(HighPointerFile, UnopenableFileEndsTheRun) {
  // A directory under this name fails to open for a reason other than being missing, so nothing
  // may be created.
  std::filesystem::create_directory(file());
  EXPECT_EQ(fatalMessageOf([&] { pointers.open(""); }), "Unable to open: HARLOW.HGH (Is a directory)");
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

}  // namespace
