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
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(DosPath, FindsExistingComponentsInAnyLetterCaseAndCreatesLowerCase) {
  TempDir dir;
  fs::create_directories(dir.path() / "Fido" / "echo1");
  writeWholeFile(dir.path() / "Fido" / "echo1" / "7.msg", "x");
  writeWholeFile(dir.path() / "Fido" / "echo1" / "Mixed.Msg", "x");
  // The configuration reader upper-cases directories: /TMP/HARLOW-TEST-ABC/FIDO/ECHO1.
  std::string dosDir = upper(dir.path().string()) + "\\FIDO\\ECHO1";

  platform::HostPath existing = platform::resolveDosPath(dosDir + "\\7.MSG");
  EXPECT_TRUE(existing.exists);
  EXPECT_EQ(existing.path, (dir.path() / "Fido" / "echo1" / "7.msg").string());

  platform::HostPath mixed = platform::resolveDosPath(dosDir + "/MIXED.MSG");
  EXPECT_TRUE(mixed.exists);
  EXPECT_EQ(mixed.path, (dir.path() / "Fido" / "echo1" / "Mixed.Msg").string());

  platform::HostPath fresh = platform::resolveDosPath(dosDir + "\\13.MSG");
  EXPECT_FALSE(fresh.exists);
  EXPECT_FALSE(fresh.directoryMissing);
  EXPECT_EQ(fresh.path, (dir.path() / "Fido" / "echo1" / "13.msg").string());

  EXPECT_TRUE(platform::resolveDosPath(dosDir + "\\NOPE\\1.MSG").directoryMissing);
}

TEST(DosPath, RelativeNamesAreInTheCurrentDirectory) {
  TempDir dir;
  writeWholeFile("Harlow.Cfg", "x");
  platform::HostPath config = platform::resolveDosPath("HARLOW.CFG");
  EXPECT_TRUE(config.exists);
  EXPECT_EQ(config.path, "./Harlow.Cfg");
  EXPECT_EQ(platform::resolveDosPath("12.CRC").path, "./12.crc");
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
  for (const Case& c : cases) EXPECT_EQ(platform::matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DirectorySearch, OrdinaryFilesInAscendingFileNumberThenName) {
  TempDir dir;
  for (const char* name : {"12.msg", "7.MSG", "100.msg", "news.msg", "0003.msg", "3.msg", "notes.txt"})
    writeWholeFile(dir.path() / "echo" / name, "x");
  fs::create_directories(dir.path() / "echo" / "5.msg");  // a directory is never listed
  std::vector<std::string> names = platform::os().findFiles(dir.path().string() + "\\ECHO\\*.MSG");
  std::vector<std::string> expected = {"news.msg", "0003.msg", "3.msg", "7.MSG", "12.msg", "100.msg"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(platform::os().findFiles(dir.path().string() + "\\MISSING\\*.MSG").empty());
}

}  // namespace
