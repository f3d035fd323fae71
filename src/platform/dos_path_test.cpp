/*
 * Runs path resolution, wildcard matching and listing order against real files in temporary
 * directories. Most tests create names in one letter case and ask for them in another, so each
 * expected path shows which step of the search found it: the exact spelling, lower case, upper
 * case or the directory scan. Some cases go through a resolver of their own, others through
 * platform::os(), which keeps separate remembered directories.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

std::string upper(std::string text) {
  // toupper is defined only for unsigned char values and EOF, so a negative char must be converted
  // first.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(DosPath, FindsExistingComponentsInAnyLetterCaseAndCreatesLowerCase) {
  TempDir dir;
  fs::create_directories(dir.path() / "Fido" / "echo1");
  writeWholeFile(dir.path() / "Fido" / "echo1" / "7.msg", "x");
  // Neither MIXED.MSG nor mixed.msg is on disk, so this name can only be found by scanning the
  // directory.
  writeWholeFile(dir.path() / "Fido" / "echo1" / "Mixed.Msg", "x");
  // The configuration reader upper-cases directories: /TMP/HARLOW-TEST-ABC/FIDO/ECHO1.
  std::string dosDir = upper(dir.path().string()) + "\\FIDO\\ECHO1";
  platform::DosPathResolver paths;

  // Two kinds of search in one path: FIDO needs a scan to become Fido, while 7.MSG is found by the
  // lower-case probe.
  platform::HostPath existing = paths.resolve(dosDir + "\\7.MSG");
  EXPECT_TRUE(existing.exists);
  EXPECT_EQ(existing.path, (dir.path() / "Fido" / "echo1" / "7.msg").string());

  platform::HostPath mixed = paths.resolve(dosDir + "/MIXED.MSG");
  EXPECT_TRUE(mixed.exists);
  EXPECT_EQ(mixed.path, (dir.path() / "Fido" / "echo1" / "Mixed.Msg").string());

  // A missing file in a known directory still gets a usable path, with its name in lower case, so
  // that a caller can create it there.
  platform::HostPath fresh = paths.resolve(dosDir + "\\13.MSG");
  EXPECT_FALSE(fresh.exists);
  EXPECT_FALSE(fresh.directoryMissing);
  EXPECT_EQ(fresh.path, (dir.path() / "Fido" / "echo1" / "13.msg").string());

  // NOPE is a directory component here, so the search stops before it looks for 1.MSG.
  EXPECT_TRUE(paths.resolve(dosDir + "\\NOPE\\1.MSG").directoryMissing);
}

// Directories are remembered once found; one that has been renamed or
// removed since is looked for afresh the next time a name is not found in it.
TEST(DosPath, ARememberedDirectoryThatHasGoneIsResolvedAfresh) {
  TempDir dir;
  fs::create_directories(dir.path() / "Fido" / "Echo1");
  writeWholeFile(dir.path() / "Fido" / "Echo1" / "7.msg", "x");
  std::string dosDir = upper(dir.path().string()) + "\\FIDO\\ECHO1";
  platform::DosPathResolver paths;
  // This first look-up puts the directory into the resolver's cache; without it the rename below
  // would test nothing.
  ASSERT_TRUE(paths.resolve(dosDir + "\\7.MSG").exists);
  // The Linux system remembers the directory on its own.
  ASSERT_EQ(platform::os().open(dosDir + "\\7.MSG", "r+b", platform::ShareMode::DenyNone).status,
            platform::OpenStatus::Opened);

  fs::rename(dir.path() / "Fido" / "Echo1", dir.path() / "Fido" / "old");
  // The new spelling differs from ECHO1 and from echo1, so neither the stale entry nor a direct
  // probe can reach it, only a fresh scan.
  fs::create_directories(dir.path() / "Fido" / "eCHO1");
  writeWholeFile(dir.path() / "Fido" / "eCHO1" / "8.msg", "x");
  // The remembered Echo1 is tried first, 8.MSG is not in it, and the directory proves to be gone;
  // the entry is then dropped and the path resolved again.
  platform::HostPath moved = paths.resolve(dosDir + "\\8.MSG");
  EXPECT_TRUE(moved.exists);
  EXPECT_EQ(moved.path, (dir.path() / "Fido" / "eCHO1" / "8.msg").string());
  EXPECT_EQ(platform::os().open(dosDir + "\\8.MSG", "r+b", platform::ShareMode::DenyNone).status,
            platform::OpenStatus::Opened);

  fs::remove_all(dir.path() / "Fido" / "eCHO1");
  // The cache now holds eCHO1, which has gone as well. The second resolution finds no replacement,
  // so the directory is reported missing, not just the file.
  EXPECT_TRUE(paths.resolve(dosDir + "\\8.MSG").directoryMissing);
  EXPECT_EQ(platform::os().open(dosDir + "\\8.MSG", "r+b", platform::ShareMode::DenyNone).status,
            platform::OpenStatus::Missing);
}

// Opening an existing file finds its name while opening it: the same
// spelling wins as when the name is looked up first.
TEST(DosPath, OpeningFindsTheSameSpellingAsTheLookUp) {
  TempDir dir;
  writeWholeFile("a.dat", "lower");
  writeWholeFile("A.DAT", "upper");
  writeWholeFile("Mixed.Dat", "mixed");
  writeWholeFile("LINK.DAT", "not the link");
  fs::create_symlink("nowhere", "link.dat");
  fs::create_directory("sub.dat");
  // Gives the file's text, or "status N" when the open fails, so that one string comparison covers
  // both outcomes.
  auto content = [](const std::string& dosPath) -> std::string {
    platform::OpenResult result = platform::os().open(dosPath, "r+b", platform::ShareMode::DenyNone);
    if (result.status != platform::OpenStatus::Opened) return "status " + std::to_string(static_cast<int>(result.status));
    char bytes[32] = {};
    size_t got = result.file->read(bytes, 1, sizeof bytes - 1);
    return std::string(bytes, got);
  };
  EXPECT_EQ(content("A.DAT"), "upper");
  EXPECT_EQ(content("a.dat"), "lower");
  // Neither spelling on disk is exact, and lower case is tried before upper case, so a.dat wins
  // over A.DAT.
  EXPECT_EQ(content("a.DAT"), "lower");
  EXPECT_EQ(content("MIXED.DAT"), "mixed");
  // A dangling link is a name that is there: it is not passed over for
  // another spelling, and opening it finds nothing.
  EXPECT_EQ(content("link.dat"), "status " + std::to_string(static_cast<int>(platform::OpenStatus::Missing)));
  // The lower-case probe meets a directory, which cannot be opened for writing. That error still
  // counts as a name found, so the result is NotRegular and not Missing.
  EXPECT_EQ(content("SUB.DAT"), "status " + std::to_string(static_cast<int>(platform::OpenStatus::NotRegular)));
  EXPECT_EQ(content("NONE.DAT"), "status " + std::to_string(static_cast<int>(platform::OpenStatus::Missing)));
}

TEST(DosPath, RelativeNamesAreInTheCurrentDirectory) {
  TempDir dir;
  writeWholeFile("Harlow.Cfg", "x");
  platform::DosPathResolver paths;
  platform::HostPath config = paths.resolve("HARLOW.CFG");
  EXPECT_TRUE(config.exists);
  // A relative path has no directory components, so the resolver puts "." in front, for a found
  // name and a missing one alike.
  EXPECT_EQ(config.path, "./Harlow.Cfg");
  EXPECT_EQ(paths.resolve("12.CRC").path, "./12.crc");
}

TEST(DosPath, WildcardsIgnoreLetterCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.MSG", "12.msg", true},   {"*.MSG", "12.MSG", true},  {"*.MSG", "12.msg.bak", false},
      {"*.MSG", "12.MS", false},   {"*.MSG", ".msg", true},    {"?.MSG", "7.msg", true},
      {"?.MSG", "17.msg", false},  {"*", "anything", true},    {"A*B*C", "aXbYc", true},
      {"A*B*C", "aXbY", false},
  };
  // In "A*B*C" against "aXbYc" the stars take X and Y; against "aXbY" the final C has nothing left
  // to match. A star may also take nothing, as "*.MSG" does with ".msg".
  for (const Case& c : cases) EXPECT_EQ(platform::matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DirectorySearch, OrdinaryFilesInAscendingFileNumberThenName) {
  TempDir dir;
  for (const char* name : {"12.msg", "7.MSG", "100.msg", "news.msg", "0003.msg", "3.msg", "notes.txt"})
    writeWholeFile(dir.path() / "echo" / name, "x");
  fs::create_directories(dir.path() / "echo" / "5.msg");  // a directory is never listed
  std::vector<std::string> names = platform::os().findFiles(dir.path().string() + "\\ECHO\\*.MSG");
  // news.msg has no leading digits and counts as 0, so it comes first. 0003.msg and 3.msg are both
  // 3 and fall back to byte order, while 100 follows 12 because numbers are compared, not text.
  std::vector<std::string> expected = {"news.msg", "0003.msg", "3.msg", "7.MSG", "12.msg", "100.msg"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(platform::os().findFiles(dir.path().string() + "\\MISSING\\*.MSG").empty());
}

}  // namespace
