// Whole runs with MSGID=YES, TZUTC=YES and CHARSET=YES: the exact kludge
// lines and their place in exported files, MSGID serials over many runs, a
// kill and a re-export, and the conversion of declared character sets on
// import with the duplicate CRC unchanged.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "robustness/child_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

using testing_support::ZoneSetting;

// The stored header takes 190 bytes, so the text starts at offset 190. A missing or header-only
// file gives "" and then fails the comparison instead of throwing from substr. The text's closing
// NUL is kept, which is why the expected strings end in '\0'.
std::string textAfterHeader(const std::string& file) { return file.size() > 190 ? file.substr(190) : ""; }

// "2:250/1.3 0000abcd" from a file's MSGID line, or "" without one.
std::string msgidOf(const std::string& file) {
  // The marker is 8 bytes long, the \x01 included, so the id starts at at + 8 and runs up to the
  // carriage return that ends the line.
  size_t at = file.find("\x01MSGID: ");
  if (at == std::string::npos) return "";
  return file.substr(at + 8, file.find('\r', at) - at - 8);
}

// Each test gets a fresh directory with a BBS tree, one echo directory that its links share, and a
// fixed time zone. Tests fill the tree, set the export pointers with writeHarlowHgh, call run()
// and read the echo directory back.
class KludgeRun : public ::testing::Test {
 protected:
  KludgeRun() : tree(dir.path() / "BBS") {
    tree.writeSystem("Joe Sysop");
    fs::create_directories(echoDir);
  }
  // Writes HARLOW.CFG anew on each call, so a run sees just the switches passed to it. The
  // pointers, msgid.dat and the echo directory stay as the last run left them unless the test
  // resets them.
  testing_support::ProcessResult run(const std::vector<Link>& links, const std::vector<std::string>& switches) {
    writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .address = "2:250/1.3", .tagline = "Fixture BBS",
                                .fakeAddress = "2:250/99", .links = links, .extraLines = switches});
    return runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR);
  }
  // Numbering in an empty echo directory is expected to start at 2.msg, so the first message
  // exported is exported(2) and the fourth exported(5).
  std::string exported(int number) { return readWholeFile(echoDir / (std::to_string(number) + ".msg")); }
  // Lists whatever lies in the directory, in no particular order, so callers must key on a file's
  // content and not on its position.
  std::vector<fs::path> storedFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(echoDir)) files.push_back(entry.path());
    return files;
  }

  // dir must stay declared before tree and echoDir: members are initialised in this order, and
  // both build their paths from it.
  TempDir dir;
  VelmorTree tree;
  fs::path echoDir = dir.path() / "echo";
  // A POSIX zone rule: one hour ahead of UTC, two from the last Sunday of March to the last Sunday
  // of October. The expected TZUTC values follow from it, 0100 for January and December dates and
  // 0200 for July.
  ZoneSetting zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

// Starts with a line end of its own, so a text that already ends in \r\n is followed by an empty
// line before the tear line. The origin line repeats the tagline and address that run()
// configures; change them together.
const std::string kTail = "\r\n--- Harlow v11.0\r\n * Origin: Fixture BBS (2:250/1.3)\r\n";
const std::vector<std::string> kAllOn = {"MSGID=YES", "TZUTC=YES", "CHARSET=YES"};

// The four links share one directory and run in the order given, so files 2 to 5 belong to plain,
// high, gate and netmail. The dates alternate between winter and summer to show that the offset
// follows the message's own date and not the day of the run.
TEST_F(KludgeRun, ExactLinesAndPlaceForEveryKindOfLink) {
  int plain = tree.addConference("Plain", networkConference);
  int high = tree.addConference("High", networkConference);
  int gate = tree.addConference("Gate", 0);
  int netmail = tree.addConference("Netmail", netmailConference);
  tree.appendMessage(plain, {.dateText = "01/15/24 10:30", .lines = {"caf\xE9"}, .status = networkMessage});
  tree.appendMessage(high, {.dateText = "07/15/24 10:30", .lines = {"caf\xE9"}, .status = networkMessage});
  tree.appendMessage(gate, {.dateText = "07/15/96 23:59", .lines = {"private"}, .status = networkMessage});
  tree.appendMessage(netmail, {.dateText = "12/24/99 18:00", .lines = {"net"}, .toAddress = {3, 30, 40, 5}});
  writeHarlowHgh(dir.path(), {0, 0, 0, 0});
  ASSERT_EQ(run({{"CONF", plain, "ECHO"}, {"HCONF", high, "ECHO"}, {"ICONF", gate, "ECHO"}, {"CONF", netmail, "ECHO"}},
                kAllOn).exitCode, 0);

  std::vector<std::string> serials;
  for (int n = 2; n <= 5; ++n) {
    std::string id = msgidOf(exported(n));
    // Has to be a fatal check: with no MSGID the id is "", and substr(10) below would throw. The
    // address and its space are 10 characters, the serial the 8 after them.
    ASSERT_EQ(id.substr(0, 10), "2:250/1.3 ") << n;
    serials.push_back(id.substr(10));
    EXPECT_EQ(serials.back().size(), 8u);
    EXPECT_EQ(serials.back().find_first_not_of("0123456789abcdef"), std::string::npos) << serials.back();
  }
  EXPECT_EQ(std::set<std::string>(serials.begin(), serials.end()).size(), 4u);
  // The serials can't be known beforehand, so the ones just read are put into the expected text.
  // Index i belongs to file i + 2.
  auto msgid = [&](int i) { return "\x01MSGID: 2:250/1.3 " + serials[static_cast<size_t>(i)] + "\r"; };
  const std::string pid = "\x01PID: Harlow v11.0\r";
  // The exact comparison also fixes the order of the lines: INTL, then TOPT and FMPT where
  // present, PID, MSGID, TZUTC, CHRS.
  EXPECT_EQ(textAfterHeader(exported(2)), "\x01INTL 0:250/1 0:250/1\r" + pid + msgid(0) + "\x01TZUTC: 0100\r\x01" +
                                              "CHRS: ASCII 1\rcaf*\r\n" + kTail + '\0')
      << "winter; a CONF= link stars bytes above 127 and says ASCII";
  EXPECT_EQ(textAfterHeader(exported(3)), "\x01INTL 0:250/1 0:250/1\r" + pid + msgid(1) + "\x01TZUTC: 0200\r\x01" +
                                              "CHRS: CP437 2\rcaf\xE9\r\n" + kTail + '\0')
      << "summer; an HCONF= link keeps them and says CP437";
  // INTL names the destination first, here the configured fakeAddress, then the own address
  // without its point; point 3 goes into FMPT. The literals are split after \x01 because F and C
  // are hex digits and would be read as part of the escape.
  EXPECT_EQ(textAfterHeader(exported(4)), "\x01INTL 2:250/99 2:250/1\r\x01" "FMPT 3\r" + pid + msgid(2) +
                                              "\x01TZUTC: 0200\r\x01" "CHRS: CP437 2\rprivate\r\n" + kTail + '\0')
      << "an ICONF= link keeps bytes above 127 too";
  // The destination 3:30/40.5 is split the same way: 3:30/40 in INTL and point 5 in TOPT, which
  // comes before FMPT.
  EXPECT_EQ(textAfterHeader(exported(5)), "\x01INTL 3:30/40 2:250/1\r\x01TOPT 5\r\x01" "FMPT 3\r" + pid + msgid(3) +
                                              "\x01TZUTC: 0100\r\x01" "CHRS: ASCII 1\rnet\r\n" + kTail + '\0');
}

TEST_F(KludgeRun, EachSwitchAloneAndAllOffAsToday) {
  int echo = tree.addConference("Echo", networkConference);
  tree.appendMessage(echo, {.dateText = "07/15/24 10:30", .lines = {"Hi"}, .status = networkMessage});
  const std::string before = "\x01INTL 0:250/1 0:250/1\r\x01PID: Harlow v11.0\r";
  const std::string after = "Hi\r\n" + kTail + '\0';
  struct Case {
    std::vector<std::string> switches;
    std::string kludges;  // "" for MSGID: checked by its form
  } cases[] = {
      {{}, ""},
      {{"MSGID=NO", "TZUTC=NO", "CHARSET=NO"}, ""},
      {{"TZUTC=YES"}, "\x01TZUTC: 0200\r"},
      {{"charset=yes"}, "\x01" "CHRS: ASCII 1\r"},
  };
  // Emptying the directory and setting the pointer back to 0 makes each case export the same
  // message as 2.msg again. The last case also shows that a switch is accepted in lower case.
  for (const Case& c : cases) {
    fs::remove_all(echoDir);
    fs::create_directories(echoDir);
    writeHarlowHgh(dir.path(), {0});
    ASSERT_EQ(run({{"CONF", echo, "ECHO"}}, c.switches).exitCode, 0);
    EXPECT_EQ(textAfterHeader(exported(2)), before + c.kludges + after) << c.kludges;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "msgid.dat")) << "no serial store without MSGID=YES";
  writeHarlowHgh(dir.path(), {0});
  // Without this the message would go out under the next free number and exported(2) would still
  // be the file of the last case.
  fs::remove(echoDir / "2.msg");
  ASSERT_EQ(run({{"CONF", echo, "ECHO"}}, {"MSGID=YES"}).exitCode, 0);
  std::string text = textAfterHeader(exported(2));
  // 18 is the 8-byte marker plus the 10 characters of address and space. The 8 digits of the
  // serial follow, so the fixed text resumes at 18 + 8 = 26.
  EXPECT_EQ(text.substr(0, before.size() + 18), before + "\x01MSGID: 2:250/1.3 ");
  EXPECT_EQ(text.substr(before.size() + 26), "\r" + after);
  EXPECT_EQ(fs::file_size(dir.path() / "msgid.dat"), 512u + 16) << "up to the first record of conference 1";
}

TEST_F(KludgeRun, BadSwitchValueEndsTheRunBeforeAnythingMoves) {
  int echo = tree.addConference("Echo", networkConference);
  tree.appendMessage(echo, {.lines = {"Hi"}, .status = networkMessage});
  writeHarlowHgh(dir.path(), {0});
  testing_support::ProcessResult result = run({{"CONF", echo, "ECHO"}}, {"MSGID=maybe"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "Invalid value in HARLOW.CFG (YES or NO): MSGID=maybe");
  // Both sides are checked: no file was written, and the pointer still stands at 0, so a run with
  // a corrected switch can export the message.
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{0});
}

TEST_F(KludgeRun, SerialsUniqueOverManyRunsAndAcrossKills) {
  int echo = tree.addConference("Echo", networkConference);
  int other = tree.addConference("Other", networkConference);
  writeHarlowHgh(dir.path(), {0, 0});
  const std::vector<Link> links = {{"CONF", echo, "ECHO"}, {"CONF", other, "ECHO"}};
  int written = 0;
  // written counts on across calls, so each message gets a subject of its own (m0, m1, ...), which
  // the checks at the end use as its identity. Numbers divisible by 3 go to the second conference,
  // the others to the first.
  auto add = [&](int count) {
    for (int i = 0; i < count; ++i, ++written)
      tree.appendMessage(written % 3 ? echo : other,
                         {.subject = "m" + std::to_string(written), .lines = {"text " + std::to_string(written)},
                          .status = networkMessage});
  };
  for (int r = 0; r < 15; ++r) {
    add(7);
    ASSERT_EQ(run(links, {"MSGID=YES"}).exitCode, 0);
  }
  // Long runs killed at random moments, each followed by a run to the end.
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .address = "2:250/1.3", .links = links,
                              .extraLines = {"MSGID=YES"}});
  // The fixed seed repeats the same delays, from 2,000 to 9,999 microseconds, but where in the run
  // a kill lands still depends on the machine.
  std::mt19937 random(20240715);
  for (int k = 0; k < 4; ++k) {
    add(150);
    testing_support::ChildProcess harlow({"harlow"}, dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 8000));
    harlow.killGroup(SIGKILL);
    // The killed process must be gone before the next run starts on the same files.
    ASSERT_TRUE(harlow.waitFor(std::chrono::seconds(10)).has_value());
    ASSERT_EQ(runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR).exitCode, 0);
  }
  // Every file a distinct message with its own MSGID; a message that went
  // out twice carries the same one both times.
  std::map<std::string, std::string> msgidBySubject;
  // Two maps check both directions: one subject keeps one MSGID, and one MSGID belongs to one
  // subject. emplace leaves an existing entry alone and returns it, so a later file is compared
  // with the first one seen.
  std::map<std::string, std::string> subjectByMsgid;
  for (const fs::path& file : storedFiles()) {
    std::string bytes = readWholeFile(file);
    // Written whole under a temporary name and published after: no kill
    // leaves a cut file.
    ASSERT_GT(bytes.size(), 190u) << file;
    // The subject is the NUL-terminated field at offset 72 of the header.
    std::string subject = bytes.substr(72, bytes.find('\0', 72) - 72);
    std::string id = msgidOf(bytes);
    ASSERT_FALSE(id.empty()) << file;
    auto [bySubject, newSubject] = msgidBySubject.emplace(subject, id);
    EXPECT_EQ(bySubject->second, id) << subject;
    auto [byId, newId] = subjectByMsgid.emplace(id, subject);
    EXPECT_EQ(byId->second, subject) << id << " given to two messages";
  }
  EXPECT_GE(msgidBySubject.size(), 15u * 7);
}

TEST_F(KludgeRun, MessageExportedAgainAfterACrashCarriesItsFirstMsgid) {
  int echo = tree.addConference("Echo", networkConference);
  for (int i = 1; i <= 3; ++i)
    tree.appendMessage(echo, {.subject = "s" + std::to_string(i), .lines = {"t"}, .status = networkMessage});
  writeHarlowHgh(dir.path(), {0});
  ASSERT_EQ(run({{"CONF", echo, "ECHO"}}, {"MSGID=YES"}).exitCode, 0);
  // Messages 1 to 3 went out as 2.msg to 4.msg, so this is message 3.
  std::string third = exported(4);
  // A crash after message 3 was published and before the pointer passed it
  // (where publishing cannot be recognised afterwards): it goes out again.
  writeHarlowHgh(dir.path(), {2});
  ASSERT_EQ(run({{"CONF", echo, "ECHO"}}, {"MSGID=YES"}).exitCode, 0);
  EXPECT_EQ(exported(5), third) << "the same bytes, MSGID included";
  // A crash before it was published: the file is gone, the copy the same.
  fs::remove(echoDir / "5.msg");
  // With 5.msg gone, the next free number is 5 again, so the new copy can be compared under the
  // same name.
  writeHarlowHgh(dir.path(), {2});
  ASSERT_EQ(run({{"CONF", echo, "ECHO"}}, {"MSGID=YES"}).exitCode, 0);
  EXPECT_EQ(exported(5), third);
  // The next message gets a serial of its own.
  tree.appendMessage(echo, {.subject = "s4", .lines = {"t"}, .status = networkMessage});
  ASSERT_EQ(run({{"CONF", echo, "ECHO"}}, {"MSGID=YES"}).exitCode, 0);
  std::set<std::string> ids;
  // 5.msg is left out because it repeats the MSGID of 4.msg on purpose.
  for (int n : {2, 3, 4, 6}) ids.insert(msgidOf(exported(n)));
  EXPECT_EQ(ids.size(), 4u);
}

// A kill after every single file change of an export with MSGID=YES, then a
// run to the end. Network messages 1, 33 and 65 (the ones between them stay
// home) and 66, 67 make one batch whose numbers share their remainder by 32.
// What the network may have of a message before the kill (a published file)
// and what would have gone out (a temporary, removed by the next run's
// settlement and its message exported again) carry the MSGID the message
// finally has, and no MSGID is given to two messages.
TEST_F(KludgeRun, EveryCrashPointKeepsEachMessagesFirstMsgid) {
  int echo = tree.addConference("Echo", networkConference);
  for (int n = 1; n <= 67; ++n) {
    // 1, 33 and 65 all leave remainder 1 when divided by 32; 66 and 67 leave 2 and 3.
    bool network = n == 1 || n == 33 || n == 65 || n == 66 || n == 67;
    tree.appendMessage(echo, {.subject = "s" + std::to_string(n), .lines = {"t"},
                              .status = network ? networkMessage : uint8_t{0}});
  }
  writeHarlowHgh(dir.path(), {0});
  // The path to the tree is relative because the whole directory is copied for each kill; an
  // absolute one would make the copies work on the original tree.
  writeHarlowCfg(dir.path(), {.velmor = "BBS", .address = "2:250/1.3", .tagline = "Fixture BBS",
                              .links = {{"CONF", echo, "ECHO"}}, .extraLines = {"MSGID=YES"}});
  auto subjectOf = [](const std::string& bytes) { return bytes.substr(72, bytes.find('\0', 72) - 72); };
  int killed = 0, sentAgain = 0;
  // No count of file changes is written down here: k grows by one until a run ends without being
  // killed, so the test follows along when an export takes more or fewer steps.
  for (long k = 1;; ++k) {
    SCOPED_TRACE(k);
    TempDir scratch;
    // Each kill starts from the same untouched state; dir itself is not run in.
    fs::copy(dir.path(), scratch.path(), fs::copy_options::recursive);
    testing_support::ChildProcess harlow({"harlow"}, scratch.path(), {"HARLOW_FAULT_AFTER_WRITES=" + std::to_string(k)});
    ASSERT_TRUE(harlow.waitOrKill(std::chrono::seconds(20)).has_value());
    if (!harlow.killedBySignal()) break;
    ++killed;
    fs::path scratchEcho = scratch.path() / "echo";
    std::map<std::string, std::string> before;  // subject: MSGID
    for (const auto& entry : fs::directory_iterator(scratchEcho)) {
      std::string bytes = readWholeFile(entry.path());
      if (bytes.size() <= 190) continue;  // a temporary the kill left empty
      before[subjectOf(bytes)] = msgidOf(bytes);
      // A leading dot marks a temporary, a message written but not yet published under its number.
      if (entry.path().filename().string()[0] == '.') ++sentAgain;
    }
    ASSERT_EQ(runBuiltProgram("harlow", scratch.path(), HARLOW_BUILD_DIR).exitCode, 0);
    std::map<std::string, std::string> after;
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator(scratchEcho)) {
      std::string bytes = readWholeFile(entry.path());
      ASSERT_NE(entry.path().filename().string()[0], '.') << "a temporary left";
      std::string subject = subjectOf(bytes);
      EXPECT_TRUE(after.emplace(subject, msgidOf(bytes)).second) << subject << " sent twice";
      EXPECT_TRUE(ids.insert(msgidOf(bytes)).second) << msgidOf(bytes) << " given to two messages";
    }
    EXPECT_EQ(after.size(), 5u);
    // A message seen before the kill but absent afterwards reads as "" from after[] and so fails
    // against its MSGID.
    for (const auto& [subject, id] : before) EXPECT_EQ(after[subject], id) << subject;
  }
  // Guards against an empty pass: if the fault setting had no effect, the loop would end at k = 1
  // with nothing checked.
  EXPECT_GT(killed, 10);
  EXPECT_GT(sentAgain, 0) << "some kill fell between a temporary and its publication";
}

// A stored message as a tosser writes it: names, subject, date, then text.
std::string stored(const std::string& from, const std::string& subject, const std::string& body) {
  // The fields sit at fixed offsets: sender 0, addressee 36, subject 72, date 144. Each replace
  // swaps equal lengths, so the header stays 190 bytes. A name must be shorter than 36 bytes and a
  // subject shorter than 72 to keep the NUL that ends it.
  std::string bytes(190, '\0');
  bytes.replace(0, from.size(), from);
  bytes.replace(36, 3, "All");
  bytes.replace(72, subject.size(), subject);
  bytes.replace(144, 19, "05 Jan 97  13:45:10");
  return bytes + body + '\0';
}

// The posted texts of conference 1, in order.
std::vector<std::string> postedTexts(const VelmorTree& tree) {
  std::string headers = readWholeFile(tree.path("MWORK\\M0001.HDR"));
  std::string texts = readWholeFile(fs::exists(tree.path("MWORK\\M0001.TXT")) ? tree.path("MWORK\\M0001.TXT")
                                                                                : tree.root() / "MWORK" / "m0001.txt");
  std::vector<std::string> result;
  // Headers are records of 1024 bytes; an incomplete one at the end is passed over.
  for (size_t at = 0; at + 1024 <= headers.size(); at += 1024) {
    auto field = [&](size_t offset) {
      uint32_t v = 0;
      // Builds a little-endian 32-bit number. The cast to uint8_t keeps bytes above 127 from being
      // sign-extended into the higher bits.
      for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(headers[at + offset + i])) << (8 * i);
      return v;
    };
    std::string from = headers.substr(at, headers.find('\0', at) - at);
    // The header holds the text's start at offset 295 and its length at 299; the last byte counted
    // in that length is left off.
    result.push_back(from + "|" + texts.substr(field(295), field(299) - 1));
  }
  return result;
}

TEST_F(KludgeRun, DeclaredCharsetsConvertedOnImportAndTheRingUnchanged) {
  std::string umlauts;
  for (int i = 0; i < 100; ++i) umlauts += "\xC3\xBC";
  // Declared text is expected in CP437: ü becomes \x81 and ä \x84, in the sender's name too. A
  // character without a counterpart, a stray byte and a cut sequence each become one "?". Lines
  // wrap after conversion: the 100 umlauts are 200 bytes as received but come out as 79 and 21
  // characters. An unknown character set or none leaves the bytes alone.
  struct Case {
    std::string from, body, posted;
  } cases[] = {
      {"J\xC3\xBCrgen", "\x01" "CHRS: UTF-8 4\rK\xC3\xA4se \xF0\x9F\x98\x80 a\xFF" "b \xE2\x82\r" + umlauts + "\rend \xE2\x82",
       "J\x81rgen|K\x84se ? a?b ?\r" + std::string(79, '\x81') + "\r" + std::string(21, '\x81') + "\rend ?\r"},
      {"Latin", "\x01" "CHARSET: LATIN-1\rK\xE4se \xFC\r", "Latin|K\x84se \x81\r"},
      {"Unknown", "\x01" "CHRS: KOI8-R 2\r\xF0\xD2\xC9\r", "Unknown|\xF0\xD2\xC9\r"},
      {"Undeclared", "caf\xC3\xA9\r", "Undeclared|caf\xC3\xA9\r"},
  };
  // Rebuilds the tree, the echo directory, the pointer and 1.crc, so that two calls differ in
  // nothing but the switches. A leftover 1.crc would make the second import see its messages as
  // duplicates.
  auto runImport = [&](const std::vector<std::string>& switches) {
    fs::remove_all(tree.root());
    tree = VelmorTree(dir.path() / "BBS");
    tree.writeSystem("Joe Sysop");
    tree.addConference("Echo", networkConference);
    fs::remove_all(echoDir);
    fs::create_directories(echoDir);
    fs::remove(dir.path() / "1.crc");
    int n = 2;
    for (const Case& c : cases) writeWholeFile(echoDir / (std::to_string(n++) + ".msg"), stored(c.from, "S", c.body));
    writeHarlowHgh(dir.path(), {0});
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a lambda that returns a
    // value.
    EXPECT_EQ(run({{"CONF", 1, "ECHO"}}, switches).exitCode, 0);
    return readWholeFile(dir.path() / "1.crc");
  };
  // The run without switches gives the ring to compare with.
  std::string ringAsToday = runImport({});
  std::vector<std::string> today = postedTexts(tree);
  ASSERT_EQ(today.size(), 4u);
  EXPECT_EQ(today[3], cases[3].posted);

  std::string ringConverted = runImport({"CHARSET=YES"});
  std::vector<std::string> posted = postedTexts(tree);
  ASSERT_EQ(posted.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(posted[i], cases[i].posted) << cases[i].from;
  // Were the CRCs taken after conversion, turning CHARSET on would change them, and a message
  // already imported would no longer be recognised when it came in again.
  EXPECT_EQ(ringConverted, ringAsToday) << "the CRCs are taken over the text as received";
}

}  // namespace
