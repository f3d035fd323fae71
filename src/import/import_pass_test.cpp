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
    for (const std::string& text : c.seenTexts) rig.work().ring.add(crc32Text(text.c_str()));
    rig.work().ring.sort();

    importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, c.listing);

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
  for (const char* text : {"old\r", "ours\r"}) rig.work().ring.add(crc32Text(text));
  rig.work().ring.sort();

  // 5.MSG is old enough not to be taken for a file still being written.
  rig.config.stillWritingQuietSeconds = 0;
  importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, {"2.MSG", "3.MSG", "5.MSG", "4.MSG"}, 3);

  EXPECT_EQ(rig.counts.duplicates, 1);
  EXPECT_EQ(rig.counts.ownExports, 1);
  EXPECT_EQ(rig.counts.posted, 1);
  auto fate = [](MessageFate f) { return std::to_string(static_cast<int>(f)); };
  EXPECT_EQ(rig.progress.messages,
            (std::vector<std::string>{fate(MessageFate::Duplicate) + " 2.MSG Old", fate(MessageFate::Posted) + " 3.MSG New",
                                      fate(MessageFate::NoText) + " 5.MSG ", fate(MessageFate::OwnExport) + " 4.MSG Ours"}));
}

}  // namespace

namespace {

// One stored message that cannot be read costs that message, not the run:
// it is left where it lies, counted, logged with why, and the messages
// after it are posted. A name that is no file (swapped in after the
// listing) is never read.
TEST(ImportPass, AFileThatCannotBeReadIsLeftAndTheRunGoesOn) {
  struct Case {
    const char* what;
    platform::FileKind kind;        // Regular: not a special
    platform::OpenStatus failure;   // Opened: opens as any file
    std::string logged;
    int notFiles, unreadable;
  };
  const Case cases[] = {
      {"a symbolic link", platform::FileKind::Link, platform::OpenStatus::Opened,
       "2.MSG: a symbolic link, not a file: never read", 1, 0},
      {"a FIFO", platform::FileKind::Fifo, platform::OpenStatus::Opened, "2.MSG: a FIFO, not a file: never read", 1, 0},
      {"a directory", platform::FileKind::Directory, platform::OpenStatus::Opened,
       "2.MSG: a directory, not a file: never read", 1, 0},
      {"permission denied", platform::FileKind::Regular, platform::OpenStatus::Denied,
       "2.MSG: cannot be opened (Permission denied); tried again by the next run", 0, 1},
      {"busy after every attempt", platform::FileKind::Regular, platform::OpenStatus::Busy,
       "2.MSG: in use by another program; tried again by the next run", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.startRun({0});
    StoredFile later = stored("3.MSG", "Later Writer", "later\r");
    rig.system.fake.addFile("ECHO\\3.MSG", later.bytes);
    if (c.kind != platform::FileKind::Regular) rig.system.fake.specials["ECHO\\2.MSG"] = c.kind;
    if (c.failure != platform::OpenStatus::Opened) {
      rig.system.fake.addFile("ECHO\\2.MSG", stored("2.MSG", "Locked Writer", "locked\r").bytes);
      rig.system.fake.failingOpens["ECHO\\2.MSG"] = c.failure;
    }
    rig.link.conference = static_cast<int16_t>(echo);

    importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, {"2.MSG", "3.MSG"});

    EXPECT_EQ(postedFromNames(rig, echo), std::vector<std::string>{"Later Writer"});
    EXPECT_EQ(rig.progress.leftAloneLines, std::vector<std::string>{c.logged});
    EXPECT_EQ(rig.counts.notFiles, c.notFiles);
    EXPECT_EQ(rig.counts.unreadable, c.unreadable);
    for (const std::string& opened : rig.system.fake.opened) {
      if (opened.starts_with("ECHO\\")) {
        EXPECT_TRUE(opened.ends_with(" rb")) << opened << ": only read";
      }
    }
  }
}

// The minute of retries is spent once a run: the first stored message that
// stays busy is waited out, every later one is tried once.
TEST(ImportPass, FilesThatStayBusyAreWaitedOutOnceARun) {
  PassRig rig;
  int echo = rig.tree.addConference("Fido Echo", networkConference);
  rig.startRun({0});
  std::vector<std::string> names;
  for (int n = 2; n <= 5; ++n) {
    std::string name = std::to_string(n) + ".MSG";
    rig.system.fake.addFile("ECHO\\" + name, stored(name, "Busy Writer", "busy " + name + "\r").bytes);
    rig.system.fake.failingOpens["ECHO\\" + name] = platform::OpenStatus::Busy;
    names.push_back(name);
  }
  rig.link.conference = static_cast<int16_t>(echo);

  importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, names);

  EXPECT_EQ(rig.counts.unreadable, 4);
  EXPECT_EQ(rig.system.fake.pauses, retryPolicy().attempts + 3) << "one full wait, then one try each";
}

// The listing never follows a link: names like ours that are no regular
// file are handed on with what they are; others (a sysop's sub-directory)
// are not worth a line.
TEST(ListStoredMessages, NamesThatAreNoFilesAreHandedOnWithWhatTheyAre) {
  testing_support::UseFakeSystem system;
  system.fake.addFile("ECHO\\2.MSG", "a file");
  system.fake.specials["ECHO\\3.MSG"] = platform::FileKind::Link;
  system.fake.specials["ECHO\\4.msg"] = platform::FileKind::Directory;
  system.fake.specials["ECHO\\.harlow-1-9.tmp"] = platform::FileKind::Fifo;
  system.fake.specials["ECHO\\ARCHIVE"] = platform::FileKind::Directory;
  std::vector<std::string> hidden;
  std::vector<platform::PassedOverName> notFiles;

  EXPECT_EQ(listStoredMessages("ECHO", &hidden, &notFiles), std::vector<std::string>{"2.MSG"});
  EXPECT_TRUE(hidden.empty());
  std::vector<std::string> shown;
  for (const platform::PassedOverName& name : notFiles) shown.push_back(name.name + " " + platform::fileKindName(name.kind));
  EXPECT_EQ(shown, (std::vector<std::string>{".harlow-1-9.tmp FIFO", "3.MSG symbolic link", "4.msg directory"}));
}

}  // namespace

namespace {

// A stored message is left for the next run while another program may still
// be writing it: without its closing NUL and modified within the quiet time
// (10 s), or changed while it was read. An older file without its NUL is
// read as it is; a header alone is a tosser's fresh create until it is old.
TEST(ImportPass, AFileStillBeingWrittenIsLeftForTheNextRun) {
  constexpr int64_t second = 1000000000;
  const std::string whole = storedMessageBytes({.subject = "Hi"}, "text\r");
  const std::string cut = whole.substr(0, whole.size() - 1);
  struct Case {
    const char* what;
    std::string bytes;
    int64_t age;          // since the file was last modified
    bool growsWhileRead;  // another program appends to it meanwhile
    int stillBeingWritten;
    int posted;
  };
  const Case cases[] = {
      {"whole, just written", whole, 0, false, 0, 1},
      {"without its NUL, 9 s old", cut, 9 * second, false, 1, 0},
      {"without its NUL, 10 s old: read as it is", cut, 10 * second, false, 0, 1},
      {"a header alone, just created", whole.substr(0, storedMsgHeaderSize), 0, false, 1, 0},
      {"a header alone, 10 s old: no text", whole.substr(0, storedMsgHeaderSize), 10 * second, false, 0, 0},
      {"whole, old, but longer after the read", whole, 60 * second, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.startRun({0});
    testing_support::FakeSystem& fake = rig.system.fake;
    fake.now = 1700000000 * second;
    fake.addFile("ECHO\\2.MSG", c.bytes);
    fake.advanceClock(c.age);
    if (c.growsWhileRead)
      fake.afterRead = [&fake] {
        auto file = fake.find("ECHO\\2.MSG");
        if (file->bytes.back() != '\0') return;
        file->bytes += "more";
        file->modifiedNanoseconds = fake.now;
      };
    rig.link.conference = static_cast<int16_t>(echo);

    importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, {"2.MSG"});
    fake.afterRead = nullptr;

    EXPECT_EQ(rig.counts.stillBeingWritten, c.stillBeingWritten);
    EXPECT_EQ(rig.counts.posted, c.posted);
    EXPECT_EQ(rig.counts.read, c.posted) << "a file left is not entered into the ring";
  }
}

}  // namespace
