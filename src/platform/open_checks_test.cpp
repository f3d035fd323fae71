// What the Linux open does with names that are no regular file: it never
// follows a link where others may place one ("rb") or where it creates, never
// waits on a FIFO, and reports what it found instead of opening it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

TEST(LinuxOpen, OnlyRegularFilesAreOpened) {
  TempDir dir;
  writeWholeFile("target.dat", "target");
  fs::create_symlink("target.dat", "link.msg");
  // The target is never created, so the check for "nowhere" at the end shows whether an open
  // created a file through the link.
  fs::create_symlink("nowhere", "dangling.msg");
  // Nothing ever opens the other end: a plain blocking open for reading would wait here for a
  // writer, and the test would hang instead of failing.
  ASSERT_EQ(mkfifo("fifo.msg", 0666), 0);
  fs::create_directory("dir.msg");
  struct Case {
    const char* name;
    const char* mode;
    platform::OpenStatus status;
    // Compared only for NotRegular; the Opened and Exists rows just fill it with Regular.
    platform::FileKind kind;
  } cases[] = {
      {"target.dat", "rb", platform::OpenStatus::Opened, platform::FileKind::Regular},
      {"link.msg", "rb", platform::OpenStatus::NotRegular, platform::FileKind::Link},
      {"dangling.msg", "rb", platform::OpenStatus::NotRegular, platform::FileKind::Link},
      {"fifo.msg", "rb", platform::OpenStatus::NotRegular, platform::FileKind::Fifo},
      {"fifo.msg", "r+b", platform::OpenStatus::NotRegular, platform::FileKind::Fifo},
      {"dir.msg", "rb", platform::OpenStatus::NotRegular, platform::FileKind::Directory},
      {"dir.msg", "r+b", platform::OpenStatus::NotRegular, platform::FileKind::Directory},
      {"link.msg", "w+b", platform::OpenStatus::NotRegular, platform::FileKind::Link},
      {"dangling.msg", "w+bx", platform::OpenStatus::Exists, platform::FileKind::Regular},
  };
  // With "w+bx" the dangling link counts as a taken name though its target is missing, hence
  // Exists rather than NotRegular.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    platform::OpenResult result = platform::os().open(c.name, c.mode, platform::ShareMode::DenyNone);
    EXPECT_EQ(result.status, c.status);
    if (c.status == platform::OpenStatus::NotRegular) {
      EXPECT_EQ(result.kind, c.kind);
    }
  }
  // A "w+b" open that followed link.msg would have emptied this file.
  EXPECT_EQ(readWholeFile("target.dat"), "target") << "nothing written through the link";
  EXPECT_FALSE(fs::exists("nowhere"));

  std::vector<platform::PassedOverName> passedOver;
  // The capital pattern matches the lower-case names. All four matches are irregular, so the
  // result is empty and each is reported; target.dat doesn't match and is in neither list.
  EXPECT_EQ(platform::os().findFiles("*.MSG", &passedOver), std::vector<std::string>{});
  std::vector<std::string> shown;
  for (const platform::PassedOverName& name : passedOver) shown.push_back(name.name + " " + platform::fileKindName(name.kind));
  // Sorted by name, not in the order of creation above.
  EXPECT_EQ(shown, (std::vector<std::string>{"dangling.msg symbolic link", "dir.msg directory", "fifo.msg FIFO",
                                             "link.msg symbolic link"}));
}

// A descriptor opened only for reading takes read locks: two readers share,
// a writer's lock keeps a reader out.
TEST(LinuxOpen, AReadOnlyFileLocksForReading) {
  TempDir dir;
  writeWholeFile("m.msg", std::string(300, 'x'));
  // All three handles belong to one process, where classic POSIX record locks never conflict; only
  // locks owned by the open file description can refuse each other here.
  if (!platform::os().sharingAvailable()) GTEST_SKIP() << "no open-file-description locks here";
  platform::OpenResult reader = platform::os().open("m.msg", "rb", platform::ShareMode::DenyNone);
  platform::OpenResult other = platform::os().open("m.msg", "rb", platform::ShareMode::DenyNone);
  platform::OpenResult writer = platform::os().open("m.msg", "r+b", platform::ShareMode::DenyNone);
  ASSERT_TRUE(reader.file && other.file && writer.file);
  EXPECT_TRUE(reader.file->tryLock(0, 190));
  EXPECT_TRUE(other.file->tryLock(0, 190));
  // Bytes 100 to 109 lie inside the 0 to 189 that both readers hold.
  EXPECT_FALSE(writer.file->tryLock(100, 10));
  // Both readers must let go, since one remaining read lock would still refuse the writer.
  reader.file->unlock(0, 190);
  other.file->unlock(0, 190);
  EXPECT_TRUE(writer.file->tryLock(100, 10));
  // The reverse case: the writer's ten bytes are enough to refuse a read lock on the whole range
  // around them.
  EXPECT_FALSE(reader.file->tryLock(0, 190));
}

}  // namespace
