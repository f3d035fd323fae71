// The import pass in-process over a FakeSystem: the files of the listing are
// taken in its order, and each is posted, known as a duplicate or passed by.
#include "import/import_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fidomsg/crc32_text.h"
#include "pass_test_case.h"

using namespace velmor_fixture;
using testing_support::PassRig;
using testing_support::storedMessageBytes;

namespace {

struct StoredFile {
  std::string name;
  std::string bytes;
};

StoredFile stored(const std::string& name, const std::string& from, const std::string& text) {
  return {name, storedMessageBytes({.from = from, .subject = "Hi"}, text)};
}

// The From names of the headers posted into the conference, in order.
std::vector<std::string> postedFromNames(const PassRig& rig, int conference) {
  char name[32];
  std::snprintf(name, sizeof name, "BBS\\MWORK\\M%04d.HDR", conference);
  std::string headers = rig.bytesOf(name);
  std::vector<std::string> names;
  for (size_t offset = 0; offset + 1024 <= headers.size(); offset += 1024) {
    std::string field = headers.substr(offset, 61);
    names.push_back(field.substr(0, field.find('\0')));
  }
  return names;
}

TEST(ImportPass, TakesTheListingInOrderAndPostsWhatIsNew) {
  struct Case {
    const char* what;
    std::vector<StoredFile> files;
    std::vector<std::string> listing;
    std::vector<std::string> seenTexts;  // already in the ring
    std::vector<std::string> posted;
    int read, duplicates;
  };
  const Case cases[] = {
      {"the listing's order, not the names'",
       {stored("10.MSG", "Tenth Writer", "ten\r"), stored("9.msg", "Ninth Writer", "nine\r")},
       {"9.msg", "10.MSG"}, {}, {"Ninth Writer", "Tenth Writer"}, 2, 0},
      {"a text in the ring is a duplicate, whatever kludges it carries",
       {stored("2.MSG", "Old News", "\x01MSGID: 2:250/9 1\rold\r"), stored("3.MSG", "New News", "new\r")},
       {"2.MSG", "3.MSG"}, {"old\r"}, {"New News"}, 2, 1},
      {"the same new text twice in one pass is posted twice (the ring is looked up sorted before the pass)",
       {stored("2.MSG", "First Copy", "same\r"), stored("3.MSG", "Second Copy", "same\r")},
       {"2.MSG", "3.MSG"}, {}, {"First Copy", "Second Copy"}, 2, 0},
      {"a header without text is passed by unread",
       {{"2.MSG", std::string(190, '\0')}, stored("3.MSG", "Real Writer", "text\r")},
       {"2.MSG", "3.MSG"}, {}, {"Real Writer"}, 1, 0},
      {"a file not in the listing is left for the next run",
       {stored("2.MSG", "Listed Writer", "listed\r"), stored("3.MSG", "Late Writer", "late\r")},
       {"2.MSG"}, {}, {"Listed Writer"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.startRun({0});
    for (const StoredFile& file : c.files) rig.system.fake.addFile("ECHO\\" + file.name, file.bytes);
    rig.link.conference = static_cast<int16_t>(echo);
    for (const std::string& text : c.seenTexts) addToDupeRing(crc32Text(text.c_str()));
    sortDupeRing();

    importConference(rig.link, runConfig, rig.progress, rig.counts, c.listing);

    EXPECT_EQ(postedFromNames(rig, echo), c.posted);
    EXPECT_EQ(rig.counts.read, c.read);
    EXPECT_EQ(rig.counts.duplicates, c.duplicates);
    EXPECT_EQ(rig.counts.posted, static_cast<int32_t>(c.posted.size()));
    EXPECT_EQ(rig.progress.importedTotal, static_cast<int32_t>(c.posted.size()));
  }
}

// The files from ownExportsFrom on are this run's own exports: read back,
// they are counted apart from the duplicates. Each message's fate is told
// as it happens.
TEST(ImportPass, OwnExportsReadBackAreNoDuplicates) {
  PassRig rig;
  int echo = rig.tree.addConference("Fido Echo", networkConference);
  rig.startRun({0});
  auto file = [](const std::string& subject, const std::string& text) {
    return storedMessageBytes({.subject = subject}, text);
  };
  rig.system.fake.addFile("ECHO\\2.MSG", file("Old", "old\r"));
  rig.system.fake.addFile("ECHO\\3.MSG", file("New", "new\r"));
  rig.system.fake.addFile("ECHO\\4.MSG", file("Ours", "ours\r"));
  rig.system.fake.addFile("ECHO\\5.MSG", std::string(190, '\0'));
  rig.link.conference = static_cast<int16_t>(echo);
  for (const char* text : {"old\r", "ours\r"}) addToDupeRing(crc32Text(text));
  sortDupeRing();

  // 5.MSG is old enough not to be taken for a file still being written.
  int64_t quiet = stillWritingRule().quietSeconds;
  stillWritingRule().quietSeconds = 0;
  importConference(rig.link, runConfig, rig.progress, rig.counts, {"2.MSG", "3.MSG", "5.MSG", "4.MSG"}, 3);
  stillWritingRule().quietSeconds = quiet;

  EXPECT_EQ(rig.counts.duplicates, 1);
  EXPECT_EQ(rig.counts.ownExports, 1);
  EXPECT_EQ(rig.counts.posted, 1);
  auto fate = [](MessageFate f) { return std::to_string(static_cast<int>(f)); };
  EXPECT_EQ(rig.progress.messages,
            (std::vector<std::string>{fate(MessageFate::Duplicate) + " 2.MSG Old", fate(MessageFate::Posted) + " 3.MSG New",
                                      fate(MessageFate::NoText) + " 5.MSG ", fate(MessageFate::OwnExport) + " 4.MSG Ours"}));
}

}  // namespace
