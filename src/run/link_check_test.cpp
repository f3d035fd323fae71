/*
 * Sets up one echo directory status and one header file length per row in a fake system, then
 * checks which fault findLinkFault reports and how describeLinkFault begins its line. Each row
 * also expects that the fake recorded no opened file.
 */
#include "run/link_check.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fake_system.h"
#include "test_support.h"

namespace {

using platform::DirectoryStatus;

// One case a row: the echo directory as the system tells it, the header
// file's length (-1: none), and the fault found.
TEST(LinkCheck, TheEchoDirectoryFirstThenTheHeaderFile) {
  struct Case {
    DirectoryStatus directory;
    int error;
    int64_t headerLength;
    const char* what;  // "" when the link can be worked on
    const char* reason;
  };
  // The row with a missing directory and 5000 bytes has both faults and expects the directory's,
  // which pins the order. 1023 is one byte short of a record, while 0 and 4096 are whole
  // multiples.
  Case cases[] = {
      {DirectoryStatus::Usable, 0, -1, "", ""},
      {DirectoryStatus::Usable, 0, 0, "", ""},
      {DirectoryStatus::Usable, 0, 4096, "", ""},
      {DirectoryStatus::Missing, ENOENT, 4096, "echo directory", "missing (No such file or directory)"},
      {DirectoryStatus::NotDirectory, ENOTDIR, -1, "echo directory", "is not a directory (Not a directory)"},
      {DirectoryStatus::NotWritable, EACCES, -1, "echo directory", "not writable (Permission denied)"},
      {DirectoryStatus::Missing, ENOENT, 5000, "echo directory", "missing (No such file or directory)"},
      {DirectoryStatus::Usable, 0, 5000, "header file", "is 5000 bytes, not a whole number of 1024-byte records"},
      {DirectoryStatus::Usable, 0, 1023, "header file", "is 1023 bytes, not a whole number of 1024-byte records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.directory)) + " " + std::to_string(c.headerLength));
    // Made anew for each row, so a header file added by one row is not there for the next.
    testing_support::UseFakeSystem system;
    testing_support::CatchFatal fatal;
    system.fake.directories["ECHO2"] = {c.directory, c.error};
    // The number in the file name must match the link's conference, 2, or the header would not be
    // found.
    if (c.headerLength >= 0) system.fake.addFile("BBS\\MWORK\\M0002.HDR", std::string(c.headerLength, 'h'));
    AreaLink link{2, false, false, "ECHO2"};
    std::optional<LinkFault> fault = findLinkFault(link, "BBS");
    EXPECT_EQ(fault ? fault->what : "", c.what);
    EXPECT_EQ(fault ? fault->reason : "", c.reason);
    EXPECT_TRUE(system.fake.opened.empty()) << "nothing opened, nothing created";
    if (fault) {
      // The expected start ends in a slash, so the path after the fault's name has to be absolute;
      // the rest of the line is not compared.
      EXPECT_EQ(describeLinkFault(link, *fault).rfind("conference 2 (echo directory ECHO2) passed over: " +
                                                          fault->what + " /",
                                                      0),
                0u);
    }
  }
}

}  // namespace
