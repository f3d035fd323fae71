// Publishing a finished file under its final name: by hard link (the
// temporary keeps its name and shows two links), or by a rename that never
// replaces, where the file system has no links; a taken name in any of its
// spellings leaves everything as it was.
#include <gtest/gtest.h>

#include "platform/system.h"
#include "test_support.h"

using platform::PublishStatus;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

TEST(PublishFile, ByLinkThenByRenameAndNeverOverATakenName) {
  for (bool renameOnly : {false, true}) {
    SCOPED_TRACE(renameOnly ? "rename" : "link");
    TempDir dir;
    platform::PublishMode mode = renameOnly ? platform::PublishMode::RenameOnly : platform::PublishMode::LinkWhereSupported;
    writeWholeFile(".t.tmp", "whole");
    writeWholeFile("7.MSG", "theirs");

    EXPECT_EQ(platform::os().publishFile(".T.TMP", "7.MSG", mode).status, PublishStatus::Exists);
    EXPECT_EQ(platform::os().publishFile(".T.TMP", "7.msg", mode).status, PublishStatus::Exists) << "other letter case";
    EXPECT_EQ(readWholeFile("7.MSG"), "theirs");

    platform::PublishResult result = platform::os().publishFile(".T.TMP", "8.MSG", mode);
    EXPECT_EQ(result.status, PublishStatus::Published);
    EXPECT_EQ(result.linked, !renameOnly);
    EXPECT_EQ(readWholeFile("8.msg"), "whole");
    EXPECT_EQ(std::filesystem::exists(".t.tmp"), !renameOnly);
    if (!renameOnly) {
      platform::OpenResult open = platform::os().open(".T.TMP", "r+b", platform::ShareMode::DenyNone);
      ASSERT_EQ(open.status, platform::OpenStatus::Opened);
      EXPECT_EQ(open.file->facts().links, 2) << "how settlement tells a published temporary";
    }
    EXPECT_TRUE(platform::os().removeFile(".T.TMP"));
    EXPECT_TRUE(platform::os().removeFile(".T.TMP")) << "a missing file counts as removed";
  }
}

}  // namespace
