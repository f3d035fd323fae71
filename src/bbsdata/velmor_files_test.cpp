/*
 * Checks what a conference record looks like on disk after a read and a write, by comparing the
 * whole byte image of a fake MCONF.DAT. Each test fills the bytes, opens the file, reads a record,
 * writes it back and looks at the bytes again.
 */
#include "bbsdata/velmor_files.h"

#include <gtest/gtest.h>

#include "bbsdata/bbsdata_test_case.h"
#include "fake_system.h"

using testing_support::FakeSystem;
using testing_support::UseFakeSystem;

namespace {

// The fake file system and the fixture share one data object, so a test sees written bytes
// directly, without going through the reading code.
class ConferenceFileTest : public VelmorFilesTest {
 protected:
  ConferenceFileTest() {
    useMainDirectory("C:\\BBS");
    data = std::make_shared<FakeSystem::FakeFileData>();
    system.fake.files["C:\\BBS\\MWORK\\MCONF.DAT"] = data;
  }
  UseFakeSystem system;
  std::shared_ptr<FakeSystem::FakeFileData> data;
};

TEST_F(ConferenceFileTest, AWriteKeepsBytesZeroToSixtyTwoButTheHighFlagBits) {
  // Record 2 as another program left it: every byte 0xFF.
  data->bytes = std::string(1024, '\0') + std::string(1024, '\xFF');
  base->openConferenceFile();
  base->readConferenceRecord(2);
  base->writeConferenceRecord(2);
  // 53 bytes kept, then flag byte 53 kept, bytes 54 to 62 (flag bits 8 to 79) cleared and 961
  // reserved bytes cleared: 1024 in all.
  std::string expected = std::string(53, '\xFF') + '\xFF' + std::string(9, '\0') + std::string(961, '\0');
  EXPECT_EQ(data->bytes.substr(1024), expected);
  EXPECT_EQ(data->bytes.substr(0, 1024), std::string(1024, '\0'));
}

TEST_F(ConferenceFileTest, NumberingAMessageChangesOnlyTheHighestNumber) {
  std::string record(1024, '\0');
  std::string name = "Fido Echo";
  record.replace(0, name.size(), name);
  record[20] = 'q';                      // after the name's NUL
  record.replace(47, 4, "\x29\0\0\0", 4); // 41
  // Bytes 51 and 52 follow the four-byte number at 47, so a store wider than 32 bits would show
  // here.
  record[51] = '\x12';
  record[52] = '\x34';
  record[53] = '\xFA';  // bits 1 and 3 to 7: nobody's here, kept
  record[54] = '\x01';  // bit 8: cleared
  record[700] = 'r';    // reserved: cleared
  data->bytes = record;
  base->openConferenceFile();
  base->readConferenceRecord(1);
  EXPECT_EQ(base->conferenceFile.record.confName(), "Fido Echo");
  base->conferenceFile.record.setHighestMsgNumber(base->conferenceFile.record.highestMsgNumber() + 1);
  base->writeConferenceRecord(1);

  std::string expected = record;
  expected.replace(47, 4, "\x2A\0\0\0", 4);
  expected[54] = '\0';
  expected[700] = '\0';
  EXPECT_EQ(data->bytes, expected);
}

}  // namespace
