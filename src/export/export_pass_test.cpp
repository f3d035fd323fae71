// The export pass in-process over a FakeSystem: which messages go out, the
// file numbers they get among the files already there, and the high
// pointer and listing they leave.
#include "export/export_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbsdata/high_pointer_file.h"
#include "bbsdata/message_base.h"
#include "import/import_pass.h"
#include "pass_test_case.h"

using namespace velmor_fixture;
using testing_support::PassRig;

namespace {

TEST(ExportPass, NumbersAboveTheListedFilesAndPassesByTakenNames) {
  struct Case {
    const char* what;
    std::vector<std::string> listed;             // in the directory and in the listing handed over
    std::vector<std::string> addedSinceListing;  // in the directory only
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"empty directory: 1.MSG is never written", {}, {}, {"2.MSG", "3.MSG"}},
      {"above the highest, whatever the letter case", {"1.msg", "7.MSG", "12.msg"}, {}, {"13.MSG", "14.MSG"}},
      {"a name taken since the listing is passed by", {"4.MSG"}, {"5.msg"}, {"6.MSG", "7.MSG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.tree.appendMessage(echo, {.lines = {"one"}, .status = networkMessage});
    rig.tree.appendMessage(echo, {.lines = {"two"}, .status = networkMessage});
    rig.startRun({0});
    for (const std::string& name : c.listed) rig.system.fake.addFile("ECHO\\" + name, "listed");
    for (const std::string& name : c.addedSinceListing) rig.system.fake.addFile("ECHO\\" + name, "another program's");
    rig.link.conference = static_cast<int16_t>(echo);
    std::vector<std::string> names = c.listed;

    exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names);

    std::vector<std::string> expectedNames = c.listed;
    expectedNames.insert(expectedNames.end(), c.written.begin(), c.written.end());
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(rig.counts.exported, 2);
    EXPECT_EQ(rig.progress.exportedTotal, 2);
    // Each told with the name it got, once it is out.
    EXPECT_EQ(rig.progress.messages, (std::vector<std::string>{"0 " + c.written[0] + " Fixture subject",
                                                               "0 " + c.written[1] + " Fixture subject"}));
    EXPECT_NE(rig.bytesOf("ECHO\\" + c.written[0]).find("one\r"), std::string::npos);
    EXPECT_NE(rig.bytesOf("ECHO\\" + c.written[1]).find("two\r"), std::string::npos);
    for (const std::string& name : c.addedSinceListing) EXPECT_EQ(rig.bytesOf("ECHO\\" + name), "another program's");
    // The listing handed on is the directory's, in the order the import takes.
    std::vector<std::string> listedNow = listStoredMessages("ECHO");
    for (const std::string& name : c.addedSinceListing) std::erase(listedNow, name);
    EXPECT_EQ(listedNow, names);
  }
}

TEST(ExportPass, SendsOnlyNewNetworkMessagesAndMovesThePointerPastEveryOneLookedAt) {
  struct Case {
    const char* what;
    uint8_t flags;
    std::vector<uint8_t> statuses;  // messages 1, 2, 3, ...
    int32_t pointer;
    int exported;
  };
  const Case cases[] = {
      {"network messages after the pointer", networkConference, {networkMessage, networkMessage, networkMessage}, 1, 2},
      {"a local or no-export message is not sent", networkConference,
       {networkMessage, 0, networkMessage | noExportMessage}, 0, 1},
      {"in a netmail conference every message goes", netmailConference, {0, 0}, 0, 2},
      {"nothing after the pointer", networkConference, {networkMessage}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", c.flags);
    for (uint8_t status : c.statuses) rig.tree.appendMessage(echo, {.status = status});
    rig.startRun({c.pointer});
    rig.link.conference = static_cast<int16_t>(echo);
    std::vector<std::string> names;

    exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names);

    EXPECT_EQ(rig.counts.exported, c.exported);
    EXPECT_EQ(names.size(), static_cast<size_t>(c.exported));
    EXPECT_EQ(rig.highPointerOf(echo), static_cast<int32_t>(c.statuses.size()));
  }
}

// The publication mode is the configuration's, handed to the export: by
// rename only, each message's name and the pointer past it are made durable
// before the next is published (the pointer synced once a message), where
// by link the whole batch gets one pointer sync.
TEST(ExportPass, PublishesAsTheConfigurationsModeSays) {
  struct Case {
    platform::PublishMode mode;
    int pointerSyncs;
  };
  constexpr int messages = 3;
  const Case cases[] = {{platform::PublishMode::LinkWhereSupported, 1},
                        {platform::PublishMode::RenameOnly, messages}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointerSyncs);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    for (int i = 0; i < messages; ++i) rig.tree.appendMessage(echo, {.status = networkMessage});
    rig.startRun({0});
    rig.link.conference = static_cast<int16_t>(echo);
    rig.config.publishMode = c.mode;
    std::vector<std::string> names;

    exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names);

    EXPECT_EQ(names, (std::vector<std::string>{"2.MSG", "3.MSG", "4.MSG"}));
    EXPECT_EQ(std::count(rig.system.fake.events.begin(), rig.system.fake.events.end(), "sync HARLOW.HGH"),
              c.pointerSyncs);
    EXPECT_TRUE(rig.system.fake.findFiles("ECHO\\.harlow-*").empty()) << "no temporary left";
  }
}

// With MSGID=YES, against power cuts: MSGID.DAT's next serial reaches the
// disk before a record of its block is written (else a lost header and a
// kept record would hand a serial out twice), and every record of a batch
// before the batch's first publication (else a copy the network has would
// come back with another MSGID). 40 messages: two batches, three blocks.
TEST(ExportPass, MsgidSerialsReachTheDiskBeforeTheirRecordsAndBeforeAnyPublication) {
  PassRig rig;
  int echo = rig.tree.addConference("Fido Echo", networkConference);
  for (int i = 0; i < 40; ++i) rig.tree.appendMessage(echo, {.status = networkMessage});
  rig.startRun({0});
  rig.config.msgid = true;
  rig.link.conference = static_cast<int16_t>(echo);
  std::vector<std::string> names;

  exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names);

  ASSERT_EQ(names.size(), 40u);
  bool headerUnsynced = false, recordsUnsynced = false;
  int headerWrites = 0, publications = 0;
  for (const std::string& event : rig.system.fake.events) {
    if (event == "write MSGID.DAT@0") {
      headerUnsynced = true;
      ++headerWrites;
    } else if (event.rfind("write MSGID.DAT@", 0) == 0) {
      EXPECT_FALSE(headerUnsynced) << "a record written before its block is on the disk";
      recordsUnsynced = true;
    } else if (event == "sync MSGID.DAT") {
      headerUnsynced = recordsUnsynced = false;
    } else if (event.rfind("publish ", 0) == 0) {
      EXPECT_FALSE(headerUnsynced || recordsUnsynced) << event;
      ++publications;
    }
  }
  EXPECT_EQ(publications, 40);
  EXPECT_EQ(headerWrites, 4) << "the created header and three blocks";
}

class WarningsKept : public testing_support::CountingProgress {
 public:
  void warning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

// The From names of the stored messages written into ECHO, in file order.
std::vector<std::string> exportedFromNames(const PassRig& rig, const std::vector<std::string>& names) {
  std::vector<std::string> from;
  for (const std::string& name : names) {
    std::string bytes = rig.bytesOf("ECHO\\" + name);
    from.push_back(bytes.substr(0, bytes.find('\0')));
  }
  return from;
}

// A header whose text does not lie inside M0001.TXT (16 bytes: two texts of
// "one\r" and "two\r" and their NULs, then "three\r") is passed over and
// named; the pointer still moves past it.
TEST(ExportPass, AMessageWhoseTextLiesOutsideTheTextFileIsNotSent) {
  struct Case {
    const char* what;
    int32_t textOffset, textLength;
  };
  const Case cases[] = {
      {"offset beyond the end", 500, 4},
      {"length past the end", 12, 30},
      {"offset below the start", -4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.tree.appendMessage(echo, {.from = "Good One", .lines = {"one"}, .status = networkMessage});
    rig.tree.appendMessage(echo, {.from = "Bad Two", .lines = {"two"}, .status = networkMessage});
    rig.tree.appendMessage(echo, {.from = "Good Three", .lines = {"three"}, .status = networkMessage});
    rig.startRun({0});
    auto headers = rig.system.fake.find("BBS\\MWORK\\M0001.HDR");
    testing_support::put32(headers->bytes, 1024 + 295, c.textOffset);
    testing_support::put32(headers->bytes, 1024 + 299, c.textLength);
    rig.link.conference = static_cast<int16_t>(echo);
    std::vector<std::string> names;
    WarningsKept progress;

    exportConference(*rig.base, rig.work(), rig.config, progress, rig.counts, names);

    EXPECT_EQ(exportedFromNames(rig, names), (std::vector<std::string>{"Good One", "Good Three"}));
    EXPECT_EQ(rig.highPointerOf(echo), 3);
    ASSERT_EQ(progress.warnings.size(), 1u);
    EXPECT_EQ(progress.warnings[0], "Message 2 of conference 1 not exported: its text (" + std::to_string(c.textOffset) +
                                        ", " + std::to_string(c.textLength) + " bytes) lies outside BBS\\MWORK\\M0001.TXT");
  }
}

TEST(ExportPass, APointerAboveTheHighestMessageNumberIsReported) {
  PassRig rig;
  int echo = rig.tree.addConference("Fido Echo", networkConference);
  rig.tree.appendMessage(echo, {.status = networkMessage});
  rig.startRun({7});
  rig.link.conference = static_cast<int16_t>(echo);
  std::vector<std::string> names;
  WarningsKept progress;

  exportConference(*rig.base, rig.work(), rig.config, progress, rig.counts, names);

  EXPECT_EQ(progress.warnings, std::vector<std::string>{"The HARLOW.HGH pointer of conference 1 (7) stands above its "
                                                        "highest message number (1)"});
  EXPECT_EQ(rig.highPointerOf(echo), 7);
}

// Messages 1 and 2 are in the base, 1 already exported; the import posts 3
// and 4 (1.OWN names them), and the export then sends 2 alone. An entry
// whose fingerprint does not match its header is no reason to pass it over.
TEST(ExportPass, PassesOverHarlowsOwnPostingsAboveThePointerAndThenForgetsThem) {
  for (bool tampered : {false, true}) {
    SCOPED_TRACE(tampered ? "the entry of 3 does not match its header" : "entries as written");
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.tree.appendMessage(echo, {.from = "Exported Already", .lines = {"one"}, .status = networkMessage});
    rig.tree.appendMessage(echo, {.from = "Bbs User", .lines = {"two"}, .status = networkMessage});
    rig.startRun({1});
    rig.system.fake.addFile("IN\\2.MSG", testing_support::storedMessageBytes({.from = "Far Three"}, "three\r"));
    rig.system.fake.addFile("IN\\3.MSG", testing_support::storedMessageBytes({.from = "Far Four"}, "four\r"));
    rig.link.conference = static_cast<int16_t>(echo);
    rig.link.directory = "IN";
    rig.work().ring.sort();
    importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, {"2.MSG", "3.MSG"});
    ASSERT_EQ(rig.bytesOf("1.OWN").size(), 16u);
    if (tampered) rig.system.fake.find("1.OWN")->bytes[4] ^= 1;
    rig.link.directory = "ECHO";
    std::vector<std::string> names;

    exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names);

    std::vector<std::string> expected = {"Bbs User"};
    if (tampered) expected.push_back("Far Three");
    EXPECT_EQ(exportedFromNames(rig, names), expected);
    EXPECT_EQ(rig.highPointerOf(echo), 4);
    EXPECT_EQ(rig.system.fake.find("1.OWN"), nullptr);
  }
}

}  // namespace

// A leftover temporary moves the pointer, is published or is removed as
// published only when it proves to be the stored message built from the
// Velmor message its name gives. Messages 1 to 3 are network messages, the
// pointer stands at 1; "ours" is message 2's header as the export builds it.
TEST(ExportPass, ALeftoverMovesThePointerOnlyWhenItProvesToBeOurs) {
  using testing_support::storedMessageBytes;
  const testing_support::StoredFields ours{.from = "Fixture Author", .subject = "Fixture subject",
                                           .dateTime = "15 Jan 94  10:30:00"};
  testing_support::StoredFields otherSubject = ours;
  otherSubject.subject = "Planted";
  testing_support::StoredFields otherDate = ours;
  otherDate.dateTime = "16 Jan 94  10:30:00";
  const std::string body = "\x01INTL 0:234/5 0:234/5\rtwo\r\n";
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;  // empty: a symbolic link swapped in after the listing
    int64_t links;
    int32_t pointer;    // after the pass
    int exported;
    size_t published;   // stored messages in the directory after the pass
    bool left;          // the leftover still lies there, as it lay
    int passedOver;
  };
  const std::string mine = storedMessageBytes(ours, body);
  const Case cases[] = {
      {"published above the pointer: the pointer passes it", ".harlow-1-2.tmp", mine, 2, 3, 1, 1, false, 0},
      {"published, the pointer already past it: removed", ".harlow-1-1.tmp", mine, 2, 3, 2, 2, false, 0},
      {"not published below the pointer: published now", ".harlow-1-1.tmp", mine, 1, 3, 2, 3, false, 0},
      {"a number above the conference's highest", ".harlow-1-2000000000.tmp", mine, 2, 3, 2, 2, true, 1},
      {"another subject", ".harlow-1-1.tmp", storedMessageBytes(otherSubject, body), 2, 3, 2, 2, true, 1},
      {"another date", ".harlow-1-1.tmp", storedMessageBytes(otherDate, body), 2, 3, 2, 2, true, 1},
      {"a header and no text", ".harlow-1-1.tmp", mine.substr(0, 190), 2, 3, 2, 2, true, 1},
      {"not ours below the pointer: never published", ".harlow-1-1.tmp", storedMessageBytes(otherSubject, body), 1, 3,
       2, 2, true, 1},
      {"a symbolic link", ".harlow-1-2.tmp", "", 2, 3, 2, 2, false, 1},
      {"not published above the pointer: a cut one of ours, removed", ".harlow-1-2.tmp", "cut", 1, 3, 2, 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    for (const char* text : {"one", "two", "three"}) rig.tree.appendMessage(echo, {.lines = {text}, .status = networkMessage});
    rig.startRun({1});
    std::string path = "ECHO\\" + c.name;
    if (c.bytes.empty()) {
      rig.system.fake.specials[path] = platform::FileKind::Link;
    } else {
      rig.system.fake.addFile(path, c.bytes);
      rig.system.fake.find(path)->links = c.links;
    }
    rig.link.conference = static_cast<int16_t>(echo);
    std::vector<std::string> names;
    std::vector<std::string> hidden = {c.name};

    exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names, &hidden);

    EXPECT_EQ(rig.highPointerOf(echo), c.pointer);
    EXPECT_EQ(rig.counts.exported, c.exported);
    EXPECT_EQ(names.size(), c.published);
    EXPECT_EQ(rig.system.fake.find(path) != nullptr, c.left);
    if (c.left) {
      EXPECT_EQ(rig.bytesOf(path), c.bytes) << "left as it lay";
    }
    EXPECT_EQ(rig.counts.strayNames, c.passedOver);
  }
}

namespace {

// The texts of the stored messages in ECHO, one entry per file.
std::vector<std::string> exportedTexts(const PassRig& rig, const std::vector<std::string>& names) {
  std::vector<std::string> texts;
  for (const std::string& name : names) {
    std::string bytes = rig.bytesOf("ECHO\\" + name);
    size_t start = bytes.find("text ");
    texts.push_back(start == std::string::npos ? "(none)" : bytes.substr(start, 6));
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The second run after a crash: the Velmor files opened afresh, the echo
// directory listed as it now lies.
void exportAfterCrash(PassRig& rig, std::vector<std::string>& names) {
  rig.work().headerFile.close();
  rig.work().pointerFile.close();
  rig.base.reset();
  rig.base.emplace(rig.config.mainDirectory);
  rig.base->start();
  rig.base->openConferenceFile();
  std::vector<std::string> hidden;
  names = listStoredMessages("ECHO", &hidden);
  ConferenceCounts counts;
  exportConference(*rig.base, rig.work(), rig.config, rig.progress, counts, names, &hidden);
}

}  // namespace

// A batch stopped before each of its steps (a file change or a sync), by a
// kill (everything written stays) or by a power cut (only what was synced
// stays), with publication by link and by rename; the next run settles
// what it finds.
// By link nothing is lost or doubled at any point. By rename nothing is
// lost; the one message published before the pointer moved past it goes
// out again.
TEST(ExportPass, ABatchStoppedAtAnyStepIsSettledByTheNextRun) {
  struct Case {
    const char* what;
    bool hardLinks;
    bool powerCut;
  };
  const Case cases[] = {
      {"killed, published by link", true, false},
      {"power cut, published by link", true, true},
      {"killed, published by rename", false, false},
      {"power cut, published by rename", false, true},
  };
  constexpr int messages = 4;
  std::vector<std::string> all;
  for (int i = 1; i <= messages; ++i) all.push_back("text " + std::to_string(i));
  for (const Case& c : cases) {
    long steps = 0;  // of a whole pass, counted by the first round
    for (long crashAt = 0; crashAt <= steps; ++crashAt) {
      SCOPED_TRACE(std::string(c.what) + ", stopped at step " + std::to_string(crashAt));
      PassRig rig;
      int echo = rig.tree.addConference("Fido Echo", networkConference);
      for (const std::string& text : all) rig.tree.appendMessage(echo, {.lines = {text}, .status = networkMessage});
      rig.startRun({0});
      rig.link.conference = static_cast<int16_t>(echo);
      rig.system.fake.hardLinks = c.hardLinks;
      rig.system.fake.crashAtStep = crashAt;
      std::vector<std::string> names;
      bool stopped = false;
      try {
        exportConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, names);
      } catch (const testing_support::FakeSystem::Crash&) {
        stopped = true;
      }
      if (crashAt == 0) {
        ASSERT_FALSE(stopped);
        steps = rig.system.fake.steps;
        ASSERT_GT(steps, messages);
        continue;
      }
      ASSERT_TRUE(stopped);
      if (c.powerCut) rig.system.fake.cutPower();
      rig.system.fake.crashAtStep = 0;

      exportAfterCrash(rig, names);

      EXPECT_EQ(rig.highPointerOf(echo), messages);
      EXPECT_TRUE(rig.system.fake.findFiles("ECHO\\.harlow-*").empty()) << "no temporary left";
      std::vector<std::string> texts = exportedTexts(rig, names);
      std::vector<std::string> once = texts;
      once.erase(std::unique(once.begin(), once.end()), once.end());
      EXPECT_EQ(once, all) << "every message out";
      if (c.hardLinks) {
        EXPECT_EQ(texts, all) << "none twice";
      }
      EXPECT_LE(texts.size(), all.size() + 1) << "at most one twice";
    }
  }
}
