// Postings in-process over a FakeSystem: a fault in the middle of a stored
// message takes its parts back, unless another program has posted after
// them; a header file that is not whole is never written into; the high
// pointer stops below another program's message.
#include "import/post_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fidomsg/crc32_text.h"
#include "import/import_journal.h"
#include "import/import_pass.h"
#include "pass_test_case.h"

using namespace velmor_fixture;
using testing_support::get32;
using testing_support::PassRig;
using testing_support::put32;
using testing_support::storedMessageBytes;

namespace {

const std::string headerPath = "BBS\\MWORK\\M0001.HDR", textPath = "BBS\\MWORK\\M0001.TXT",
                  conferencePath = "BBS\\MWORK\\MCONF.DAT";

class WatchingProgress : public testing_support::CountingProgress {
 public:
  std::function<void(int32_t)> afterPart;
  std::vector<std::string> warnings;
  void imported(int32_t total) override {
    CountingProgress::imported(total);
    if (afterPart) afterPart(total);
  }
  void warning(const std::string& text) override { warnings.push_back(text); }
};

// 250 lines: two parts.
std::string longText() {
  std::string text;
  for (int line = 0; line < 250; ++line) text += "line " + std::to_string(line) + "\r";
  return text;
}

// Another node's posting as it lands in the files: the next number, a
// header record after ours, its text at the end of the text file.
void otherNodePosts(PassRig& rig) {
  auto conferences = rig.system.fake.find(conferencePath);
  int32_t number = get32(conferences->bytes, 47) + 1;
  put32(conferences->bytes, 47, number);
  auto texts = rig.system.fake.find(textPath);
  std::string record(1024, '\0');
  record.replace(0, 10, "Other Node");
  put32(record, 295, static_cast<int32_t>(texts->bytes.size()));
  put32(record, 299, 3);
  put32(record, 303, number);
  texts->bytes += std::string("hi\0", 3);
  rig.system.fake.find(headerPath)->bytes += record;
}

struct Before {
  std::string headers, texts, conferences, pointers, system, ring;
};

Before filesOf(const PassRig& rig) {
  return {rig.bytesOf(headerPath), rig.bytesOf(textPath), rig.bytesOf(conferencePath), rig.bytesOf("HARLOW.HGH"),
          rig.bytesOf("BBS\\SYSDAT1.DAT"), rig.bytesOf("1.CRC")};
}

TEST(Posting, AFaultInTheSecondPartTakesTheMessageBackUnlessAnotherProgramPostedBetween) {
  for (bool otherNodeBetween : {false, true}) {
    SCOPED_TRACE(otherNodeBetween ? "another node posted after part 1" : "nobody else posted");
    PassRig rig;
    int echo = rig.tree.addConference("Fido Echo", networkConference);
    rig.tree.addUser("Local Author");
    rig.tree.appendMessage(echo, {.from = "Earlier", .lines = {"before"}});
    rig.startRun({1});
    rig.system.fake.addFile("ECHO\\2.MSG", storedMessageBytes({.from = "Far Away", .to = "Local Author"}, longText()));
    rig.link.conference = static_cast<int16_t>(echo);
    rig.work().ring.load(static_cast<int16_t>(echo));
    settleImportJournal(*rig.base, rig.work());
    rig.work().ring.sort();
    Before before = filesOf(rig);
    WatchingProgress progress;
    progress.afterPart = [&](int32_t parts) {
      if (parts != 1) return;
      if (otherNodeBetween) otherNodePosts(rig);
      // The text write of part 2 never gets its lock.
      rig.system.fake.failedLocks = 3;
    };

    std::string message = testing_support::fatalMessageOf(
        [&] { importConference(*rig.base, rig.work(), rig.config, progress, rig.counts, rig.waits, {"2.MSG"}); });

    EXPECT_EQ(message, "Disk write error: BBS\\MWORK\\M0001.TXT!");
    std::string ring = rig.bytesOf("1.CRC");
    if (!otherNodeBetween) {
      // As if the posting had never begun.
      Before after = filesOf(rig);
      EXPECT_EQ(after.headers, before.headers);
      EXPECT_EQ(after.texts, before.texts);
      EXPECT_EQ(after.conferences, before.conferences);
      EXPECT_EQ(after.pointers, before.pointers);
      EXPECT_EQ(after.system, before.system);
      EXPECT_EQ(ring, before.ring);
      EXPECT_EQ(rig.tree.messagesPosted(1), 0);
      EXPECT_EQ(readWaitingCount(rig.dir.path() / "BBS", 1, echo), 0);
    } else {
      // Part 1 and the other node's message stay; part 2 left nothing.
      std::string headers = rig.bytesOf(headerPath);
      ASSERT_EQ(headers.size(), 3u * 1024);
      EXPECT_EQ(get32(headers, 1024 + 303), 2);
      EXPECT_EQ(headers.substr(2048, 10), "Other Node");
      EXPECT_EQ(get32(rig.bytesOf(conferencePath), 47), 3);
      std::string texts = rig.bytesOf(textPath);
      EXPECT_EQ(texts.substr(texts.size() - 3), std::string("hi\0", 3));
      // The message counts as seen, so that no run posts part 1 again: its
      // CRC is in the journal, for part 1 alone (message 2), after the mark.
      std::string journal = rig.bytesOf("1.PND");
      ASSERT_EQ(journal.size(), 4u + 12u);
      EXPECT_NE(get32(journal, 4), 0);
      EXPECT_EQ(get32(journal, 8), 2);
      EXPECT_EQ(get32(journal, 12), 2);
      EXPECT_EQ(ring, before.ring);
      ASSERT_FALSE(progress.warnings.empty());
      EXPECT_NE(progress.warnings.back().find("1 of 2 parts stay posted"), std::string::npos) << progress.warnings.back();
    }
    clearImportJournal(rig.work());
    rig.work().ring.close();
  }
}

TEST(Posting, NeverWritesIntoAHeaderFileThatIsNotWhole) {
  PassRig rig;
  int echo = rig.tree.addConference("Fido Echo", networkConference);
  for (int i = 0; i < 5; ++i) rig.tree.appendMessage(echo, {.lines = {"local"}});
  rig.startRun({5});
  // A fifth record cut off after 904 of its bytes.
  rig.system.fake.find(headerPath)->bytes.resize(5000);
  rig.system.fake.addFile("ECHO\\2.MSG", storedMessageBytes({.from = "Far Away"}, "text\r"));
  rig.link.conference = static_cast<int16_t>(echo);
  Before before = filesOf(rig);

  std::string message = testing_support::fatalMessageOf(
      [&] { importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, {"2.MSG"}); });

  EXPECT_EQ(message, "Message header file not a whole number of records (5000 bytes): BBS\\MWORK\\M0001.HDR");
  Before after = filesOf(rig);
  EXPECT_EQ(after.headers, before.headers);
  EXPECT_EQ(after.texts, before.texts);
  EXPECT_EQ(after.conferences, before.conferences);
  EXPECT_EQ(after.pointers, before.pointers);
}

// Message 2 came from another program after the export; Harlow's postings
// 3 and 4 leave the pointer at 1 and are named in 1.OWN.
TEST(Posting, ThePointerStopsBelowAnotherProgramsMessage) {
  PassRig rig;
  int echo = rig.tree.addConference("Fido Echo", networkConference);
  rig.tree.appendMessage(echo, {.from = "Exported Already", .lines = {"one"}, .status = networkMessage});
  rig.tree.appendMessage(echo, {.from = "Bbs User", .lines = {"two"}, .status = networkMessage});
  rig.startRun({1});
  rig.system.fake.addFile("ECHO\\2.MSG", storedMessageBytes({.from = "Far Away"}, "three\r"));
  rig.system.fake.addFile("ECHO\\3.MSG", storedMessageBytes({.from = "Far Away"}, "four\r"));
  rig.link.conference = static_cast<int16_t>(echo);
  rig.work().ring.sort();

  importConference(*rig.base, rig.work(), rig.config, rig.progress, rig.counts, rig.waits, {"2.MSG", "3.MSG"});

  EXPECT_EQ(rig.highPointerOf(echo), 1);
  std::string own = rig.bytesOf("1.OWN");
  ASSERT_EQ(own.size(), 16u);
  EXPECT_EQ(get32(own, 0), 3);
  EXPECT_EQ(get32(own, 8), 4);
}

}  // namespace
