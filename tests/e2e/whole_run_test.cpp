// Whole runs of the built harlow in a scratch directory, without a terminal:
// export and import through the echo directory, duplicates, netmail, parts,
// counters and exit codes. Trees are written by the fixture's own code.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::get16;
using testing_support::get32;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::storedMessageBytes;
using testing_support::TempDir;
using testing_support::writeWholeFile;
using namespace velmor_fixture;

namespace {

// A fixed-width field up to its first zero byte. With no zero in it, find gives npos and the whole
// width is returned.
std::string text(const std::string& bytes, size_t offset, size_t width) {
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

// A posted message read back from the header and text files.
struct Posted {
  std::string from, to, subject, dateText, body;
  int32_t msgNumber;
  uint8_t status;
  int address[8];
};

// Walks the header file in records of 1024 bytes and fetches each body from the text file by the
// offset and length stored in the record. An incomplete record at the end is not read. The EXPECTs
// inside check the layout of every record, the ones the fixture appended as well as those harlow
// posted.
std::vector<Posted> postedMessages(const VelmorTree& tree, int conference) {
  char name[32];
  snprintf(name, sizeof name, "MWORK\\M%04d.HDR", conference);
  std::string headers = readWholeFile(tree.path(name));
  snprintf(name, sizeof name, "MWORK\\M%04d.TXT", conference);
  std::string texts = readWholeFile(tree.path(name));
  std::vector<Posted> posted;
  for (size_t at = 0; at + 1024 <= headers.size(); at += 1024) {
    std::string h = headers.substr(at, 1024);
    // The values follow the order of the members of Posted, so a member moved there must be moved
    // here. The body stays empty until its offset is known.
    Posted p{text(h, 0, 61), text(h, 61, 61), text(h, 122, 61), text(h, 264, 15), "", get32(h, 303),
             static_cast<uint8_t>(h[319]), {}};
    // Eight 16-bit words from 279 to 294, right up to the offset at 295: zone, net, node and point
    // of the origin, then the same four of the destination.
    for (int i = 0; i < 8; ++i) p.address[i] = get16(h, 279 + 2 * i);
    int32_t offset = get32(h, 295), length = get32(h, 299);
    // An offset past the end of the text file makes substr throw, which fails the test.
    p.body = texts.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
    // The stored length counts the closing zero, so comparisons with a body must include it.
    EXPECT_EQ(p.body.back(), '\0');
    // From 329 to the end of the record are 1024 - 329 = 695 bytes, all expected to be zero.
    EXPECT_EQ(h.substr(329), std::string(695, '\0'));
    posted.push_back(p);
  }
  return posted;
}

// Each test gets a scratch directory of its own with a BBS tree in BBS; harlow runs in the scratch
// directory itself, where HARLOW.CFG, HARLOW.HGH and the rings lie.
class WholeRun : public ::testing::Test {
 protected:
  WholeRun() : tree(dir.path() / "BBS") { tree.writeSystem("Joe Sysop"); }

  // The build directory is given as PATH, so the built reset.exe is found there unless the scratch
  // directory holds one of its own, which comes first.
  testing_support::ProcessResult run() { return runBuiltProgram("harlow", dir.path(), HARLOW_BUILD_DIR); }
  // A copy of harlow with no reset.exe beside it, and none on PATH.
  testing_support::ProcessResult runWithoutReset() {
    fs::path alone = dir.path() / "alone" / "harlow";
    fs::create_directories(alone.parent_path());
    // Overwriting lets one test call this more than once.
    fs::copy_file(testing_support::builtProgram("harlow"), alone, fs::copy_options::overwrite_existing);
    return runBuiltProgram(alone.string(), dir.path(), "/nonexistent");
  }
  fs::path echo(const std::string& name) { return dir.path() / name; }

  // dir must be declared before tree: members are constructed in this order, and the tree's path
  // is made from dir.
  TempDir dir;
  VelmorTree tree;
};

// One link, run twice: messages 1 and 3 go out, 2.msg comes in, and the second run must find
// nothing left to do on either side.
TEST_F(WholeRun, ExportsThenImportsAndASecondRunDoesNothing) {
  int conference = tree.addConference("Fido Echo", networkConference);
  tree.addUser("John Smith", "Johnny");
  tree.appendMessage(conference, {.from = "John Smith", .to = "All", .subject = "Hello", .lines = {"Hello"}, .status = networkMessage});
  tree.appendMessage(conference, {.from = "Sysop", .to = "Johnny", .lines = {"local only"}});  // not network: stays
  // Text lines that look like a tear line: "---" alone or followed by a space is to be altered,
  // four dashes are not.
  tree.appendMessage(conference, {.from = "Sysop", .to = "All", .subject = "News", .lines = {"---", "--- x", "----"}, .status = networkMessage});
  writeWholeFile(echo("ECHO") / "2.msg", storedMessageBytes({.to = "john smith", .subject = "Greetings"}, "Line one\r\nLine two\r\n"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}}});
  // A pointer of 0 lies below message 1, so all three messages count as new.
  writeHarlowHgh(dir.path(), {0});

  testing_support::ProcessResult first = run();
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.output, "");

  // 2.msg was there: the exports are 3.msg and 4.msg, byte for byte.
  std::string expected3 = storedMessageBytes({.from = "John Smith", .to = "All", .subject = "Hello",
                                              .dateTime = "15 Jan 94  10:30:00", .destNode = 5, .origNode = 5,
                                              .origNet = 234, .destNet = 234, .attribute = 0x0100},
                                             "\x01INTL 0:234/5 0:234/5\r\x01PID: Harlow v11.0\rHello\r\n"
                                             "\r\n--- Harlow v11.0\r\n * Origin: Fixture BBS (1:234/5)\r\n");
  // The whole file is compared, header included. The control lines end in a bare carriage return
  // and the text lines in carriage return and line feed, and the INTL line carries zone 0 although
  // the Origin line shows 1:234/5.
  EXPECT_EQ(readWholeFile(echo("ECHO") / "3.msg"), expected3);
  std::string exported4 = readWholeFile(echo("ECHO") / "4.msg");
  EXPECT_EQ(text(exported4, 0, 36), "Joe Sysop") << "Sysop replaced by the sysop's name";
  // The leading \r ends the control line before the text. "---" and "--- x" became "***" and "***
  // x", so harlow's own tear line below them cannot be confused with one in the text.
  EXPECT_NE(exported4.find("\r***\r\n*** x\r\n----\r\n\r\n--- Harlow"), std::string::npos);
  // The message without the network status used up no file number.
  EXPECT_FALSE(fs::exists(echo("ECHO") / "5.msg"));

  // Only the foreign message was imported; the exports were recognised.
  std::vector<Posted> posted = postedMessages(tree, conference);
  // Three written by the fixture and one import. Had the exports been taken for foreign mail,
  // there would be six.
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[3].from, "Far Away");
  EXPECT_EQ(posted[3].to, "John Smith");
  EXPECT_EQ(posted[3].subject, "Greetings");
  EXPECT_EQ(posted[3].dateText, "01/05/97 13:45");
  EXPECT_EQ(posted[3].msgNumber, 4);
  // Network alone; in a netmail conference the private bit comes on top, as the netmail test
  // shows.
  EXPECT_EQ(posted[3].status, 0x01);
  // Each carriage return and line feed pair became a bare carriage return, and a zero closes the
  // text.
  EXPECT_EQ(posted[3].body, std::string("Line one\rLine two\r") + '\0');
  EXPECT_EQ(tree.highestMsgNumber(conference), 4);
  // The pointer has moved past the import too. Left at 3, it would make message 4, which has the
  // network status, look new to the next export.
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{4});
  EXPECT_EQ(tree.waitingCount(1, conference), 1);
  // The fixture's own three messages are not in this counter.
  EXPECT_EQ(tree.postedCount(), 1);
  std::string ring = readWholeFile(dir.path() / "1.crc");
  ASSERT_EQ(ring.size(), 20004u);
  // Slots 0 to 2 are filled. Reading 3.msg and 4.msg back entered nothing, or the next slot would
  // be 5.
  EXPECT_EQ(get32(ring, 0), 3) << "two exports and one import entered";

  testing_support::ProcessResult second = run();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(postedMessages(tree, conference).size(), 4u);
  EXPECT_FALSE(fs::exists(echo("ECHO") / "5.msg"));
  // Messages recognised as duplicates are not entered again, so the ring stays the same byte for
  // byte.
  EXPECT_EQ(readWholeFile(dir.path() / "1.crc"), ring);
}

TEST_F(WholeRun, AMessageComingBackWithOtherControlLinesIsADuplicate) {
  int conference = tree.addConference("Fido Echo", networkConference);
  tree.appendMessage(conference, {.from = "John Smith", .lines = {"Round trip", ""}, .status = networkMessage});
  fs::create_directories(echo("ECHO"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"HCONF", conference, "ECHO"}}});
  writeHarlowHgh(dir.path(), {0});
  ASSERT_EQ(run().exitCode, 0);
  // The echo directory was empty, and the first export still takes number 2, not 1.
  std::string exported = readWholeFile(echo("ECHO") / "2.msg");
  ASSERT_FALSE(exported.empty());
  // Back from the network: kludges gone or changed, SEEN-BY and PATH added.
  std::string body = exported.substr(190);
  // Everything before the first line of text goes, and with it all the control lines harlow wrote.
  body = body.substr(body.find("Round trip"));
  // The closing zero is taken off so that the SEEN-BY and PATH lines stand inside the text; one is
  // put back after them.
  body.pop_back();
  std::string returned = exported.substr(0, 190) + "\x01MSGID: 1:2/3 1234\r" + body + "SEEN-BY: 234/5 6\r\x01PATH: 234/6\r" + '\0';
  // 2.msg is still there, so the run meets both the export and its altered copy.
  writeWholeFile(echo("ECHO") / "7.msg", returned);
  testing_support::ProcessResult again = run();
  ASSERT_EQ(again.exitCode, 0) << again.output;
  // Still the one original: neither the export nor the copy was posted.
  EXPECT_EQ(postedMessages(tree, conference).size(), 1u);
}

// Names that are not a file number and .MSG belong to someone else: they are
// left lying and never stop the run; a number with leading zeros is read
// under its own name.
TEST_F(WholeRun, StrayNamesArePassedOverAndLeadingZerosReadAsFound) {
  int first = tree.addConference("First", networkConference);
  int second = tree.addConference("Second", networkConference);
  std::string news = storedMessageBytes({.subject = "Greetings"}, "not for us\r");
  // The last two begin with a digit. Reading a leading number and ignoring what follows would take
  // them for 2.msg and 7.msg; the whole name before the extension has to be a number.
  for (const char* stray : {"NEWS.MSG", "readme.msg", "2a.MSG", "7.msg.bak.MSG"}) writeWholeFile(echo("ONE") / stray, news);
  writeWholeFile(echo("ONE") / "007.msg", storedMessageBytes({.subject = "zeros"}, "leading zeros\r"));
  writeWholeFile(echo("TWO") / "3.MSG", storedMessageBytes({.subject = "two"}, "second conference\r"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", first, "ONE"}, {"CONF", second, "TWO"}}});
  // One pointer for each link, in the order of the links.
  writeHarlowHgh(dir.path(), {0, 0});
  testing_support::ProcessResult result = run();
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "");
  std::vector<Posted> one = postedMessages(tree, first);
  ASSERT_EQ(one.size(), 1u);
  // The subject was stored as "zeros"; its first letter is raised on posting.
  EXPECT_EQ(one[0].subject, "Zeros");
  // The strays in the first directory did not keep the second conference from being read, nor did
  // the upper-case extension of 3.MSG.
  ASSERT_EQ(postedMessages(tree, second).size(), 1u);
  EXPECT_EQ(readWholeFile(echo("ONE") / "NEWS.MSG"), news) << "left as it was";
  // 007.msg was not given the name its number would have without the zeros.
  EXPECT_FALSE(fs::exists(echo("ONE") / "7.msg"));
}

TEST_F(WholeRun, NetmailAddressesPartsAndUserCounters) {
  // The netmail flag is what sets this conference apart from the echo conferences of the other
  // tests.
  int netmail = tree.addConference("Netmail", networkConference | netmailConference);
  int alice = tree.addUser("Alice Jones", "Ally");
  int bob = tree.addUser("Bob Brown");
  std::string longText;
  // Enough lines to need more than one message: the text is expected to arrive in three parts.
  for (int i = 0; i < 450; ++i) longText += "line " + std::to_string(i) + "\r";
  // INTL names the destination first, then the origin; TOPT and FMPT give their points. The
  // literal is split before FMPT because F is a hex digit and would otherwise be read as part of
  // the \x01 escape.
  writeWholeFile(echo("NET") / "2.msg",
                 storedMessageBytes({.from = "ally", .to = "BOB BROWN", .subject = "long one", .destNode = 5,
                                     .origNode = 6, .origNet = 345, .destNet = 234, .attribute = 0x0100},
                                    "\x01INTL 1:234/5 2:345/6\r\x01TOPT 0\r\x01" "FMPT 7\r" + longText));
  writeWholeFile(echo("NET") / "3.msg",
                 storedMessageBytes({.from = "Carl", .to = "Alice Jones", .subject = "Greetings", .destNode = 60,
                                     .origNode = 40, .origNet = 30, .destNet = 50},
                                    "no kludges\r"));
  // The second message goes to 50/60, the net and node of this AKA, which supplies the zone the
  // message itself lacks.
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .akas = {"3:50/60"}, .links = {{"CONF", netmail, "NET"}}});
  writeHarlowHgh(dir.path(), {0});
  ASSERT_EQ(run().exitCode, 0);

  std::vector<Posted> posted = postedMessages(tree, netmail);
  // Three parts of the long message, then the short one.
  ASSERT_EQ(posted.size(), 4u);
  for (int part = 0; part < 3; ++part) {
    EXPECT_EQ(posted[part].from, "Ally");
    EXPECT_EQ(posted[part].msgNumber, part + 1);
    // The stored attribute was 0x0100, without the private bit 0x0001, and the parts are private
    // all the same.
    EXPECT_EQ(posted[part].status, 0x05) << "network and private";
    // 2:345/6.7 to 1:234/5.0: zones from INTL, point 7 from FMPT and point 0 from TOPT.
    int expected[8] = {2, 345, 6, 7, 1, 234, 5, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(posted[part].address[i], expected[i]) << i;
  }
  EXPECT_EQ(posted[0].body.substr(0, 7), "line 0\r");
  // Pins where the text is cut: other part sizes would change this count even if there were still
  // three parts.
  EXPECT_EQ(std::count(posted[2].body.begin(), posted[2].body.end(), '\r'), 52);
  // No INTL line, so both sides take zone 3 from the AKA 3:50/60, and both points are 0.
  int aka[8] = {3, 30, 40, 0, 3, 50, 60, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(posted[3].address[i], aka[i]) << i;

  // Every part counts as a message of its own. The sender was written as "ally", the alias, and
  // the count still reaches Alice's record.
  EXPECT_EQ(tree.messagesPosted(alice), 3) << "found through ALIAS.IDX";
  EXPECT_EQ(tree.waitingCount(bob, netmail), 3);
  // The message from Carl, who is no user here; being addressed by her real name, Alice has it
  // waiting.
  EXPECT_EQ(tree.waitingCount(alice, netmail), 1);
  EXPECT_EQ(tree.postedCount(), 4);
  EXPECT_EQ(readHarlowHgh(dir.path()), std::vector<int32_t>{4});
}

TEST_F(WholeRun, ExitCodesOfResetAndTheStartUpChecks) {
  int conference = tree.addConference("Fido Echo", networkConference);
  fs::create_directories(echo("ECHO"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}}});

  // No HARLOW.HGH: reset.exe (ours, on PATH) makes it and the run goes on.
  EXPECT_EQ(run().exitCode, 0);
  // One link in the configuration, one pointer in the new file.
  EXPECT_EQ(readHarlowHgh(dir.path()).size(), 1u);

  // The final reset.exe's exit code is the run's; 255 when there is none.
  writeWholeFile(dir.path() / "reset.exe", "#!/bin/sh\nexit 7\n");
  // A script of the same name in the scratch directory takes the place of the built program; it
  // must be executable to be started.
  fs::permissions(dir.path() / "reset.exe", fs::perms::owner_all);
  EXPECT_EQ(run().exitCode, 7);
  fs::remove(dir.path() / "reset.exe");
  // run() would find the built reset.exe on PATH again, so the lone copy of harlow is needed to
  // have none at all.
  EXPECT_EQ(runWithoutReset().exitCode, 255);

  // reset.exe failing at start-up: exit code 1 at once, no message.
  writeHarlowHgh(dir.path(), {});
  writeWholeFile(dir.path() / "reset.exe", "#!/bin/sh\nexit 3\n");
  fs::permissions(dir.path() / "reset.exe", fs::perms::owner_all);
  // The empty HARLOW.HGH makes harlow call reset.exe before the mail. The script's 3 is not passed
  // on here, unlike the 7 of the final call: any failure at this point ends in 1.
  testing_support::ProcessResult failed = run();
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output, "");
  fs::remove(dir.path() / "reset.exe");

  writeHarlowHgh(dir.path(), {0});
  // Neither 3 nor 0 is a conference of this tree. The output is the message for the first alone,
  // so the run stops at the first bad link.
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 3, "ECHO"}, {"CONF", 0, "ECHO"}}});
  testing_support::ProcessResult invalid = run();
  EXPECT_EQ(invalid.output, "3 is an invalid local conference!");
  EXPECT_EQ(invalid.exitCode, 1);
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory()});
  EXPECT_EQ(run().output, "No conferences specified!");
}

// The log's events without their date, time and process: "start" and
// "end" cut after their first word, since they carry the directory and the
// time taken.
std::vector<std::string> logEvents(const std::string& log) {
  std::vector<std::string> events;
  std::istringstream lines(log);
  // Date, time and process number in brackets; the event is what follows. A line in another form
  // fails the test and leaves an empty event in its place.
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[\d+\] (.*)$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, stamp)) << line;
    std::string event = match[1];
    if (event.rfind("start: Harlow v11.0, process ", 0) == 0) event = "start";
    // The exit code is kept and the rest dropped from the comma on, so "end: exit code 0, ..."
    // becomes "end: exit code 0".
    if (event.rfind("end: exit code ", 0) == 0) event = event.substr(0, event.find(','));
    events.push_back(event);
  }
  return events;
}

TEST_F(WholeRun, TheLogTellsWhatEachRunDid) {
  int echoConference = tree.addConference("Fido Echo", networkConference);
  int gate = tree.addConference("Gate", networkConference);
  // 2.msg and 3.msg are taken, so this goes out as 4.msg, and the same run then reads it back.
  tree.appendMessage(echoConference, {.from = "John Smith", .lines = {"Going out"}, .status = networkMessage});
  writeWholeFile(echo("ECHO") / "2.msg", storedMessageBytes({.subject = "Greetings"}, "From afar\r"));
  writeWholeFile(echo("ECHO") / "3.msg", storedMessageBytes({.from = "ARCmail 3.0", .subject = "Greetings"}, "Report\r"));
  writeWholeFile(echo("ECHO") / "NEWS.MSG", storedMessageBytes({.subject = "Greetings"}, "Hello from afar\r"));
  // Comes from 1/1, which the address rules of the ICONF link refuse.
  writeWholeFile(echo("GATE") / "2.msg", storedMessageBytes({.subject = "Greetings", .origNode = 1, .origNet = 1}, "Not the partner\r"));
  // The configuration writes this directory as LOGS\Harlow.Log. The log is read back from
  // logs/harlow.log, so the backslash and the case have to be resolved to what is on disk.
  fs::create_directories(echo("logs"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .fakeAddress = "1:234/99",
                              .links = {{"CONF", echoConference, "ECHO"}, {"ICONF", gate, "GATE"}},
                              .extraLines = {"CNF=3,ECHO", "LOGFILE=LOGS\\Harlow.Log"}});
  writeHarlowHgh(dir.path(), {0, 0});
  // Both runs write to the same log, which is appended to; the expected events below are those of
  // the two runs in a row.
  for (int r = 0; r < 2; ++r) {
    // The unknown key on standard error at every run; the run goes on.
    testing_support::ProcessResult result = run();
    ASSERT_EQ(result.exitCode, 0);
    // The line number depends on how many lines writeHarlowCfg puts before the extra ones, so
    // another option in the call above moves it.
    EXPECT_EQ(result.errors, "harlow: HARLOW.CFG line 7: unknown key CNF, line ignored\n");
  }

  std::vector<std::string> events = logEvents(readWholeFile(echo("logs") / "harlow.log"));
  // Each conference's counts on short lines of their own; this run's own
  // export read back is no duplicate.
  std::vector<std::string> oneRun[2];
  // In the first run the three files read are one posted, one own export and one report. In the
  // second all three are duplicates: the report, though never posted, was remembered, and so was
  // the message refused in conference 2.
  for (int r = 0; r < 2; ++r) {
    oneRun[r] = {"start",
                 "HARLOW.CFG line 7 ignored (unknown key): CNF=3,ECHO",
                 "conference 1 \"Fido Echo\", echo directory ECHO",
                 "conference 1: left NEWS.MSG in ECHO (not a numbered stored message)",
                 r == 0 ? "conference 1: exported 1; read 3, posted 1 (1 part), refused 0 by the address rules"
                        : "conference 1: exported 0; read 3, posted 0 (0 parts), refused 0 by the address rules",
                 r == 0 ? "conference 1: passed over 0 duplicates, 1 own export read back, 1 mail-program report"
                        : "conference 1: passed over 3 duplicates, 0 own exports read back, 0 mail-program reports",
                 "conference 1: left for the next run 0 still being written, 1 stray name",
                 "conference 2 \"Gate\", echo directory GATE",
                 std::string("conference 2: exported 0; read 1, posted 0 (0 parts), refused ") + (r == 0 ? "1" : "0") +
                     " by the address rules",
                 std::string("conference 2: passed over ") + (r == 0 ? "0 duplicates" : "1 duplicate") +
                     ", 0 own exports read back, 0 mail-program reports",
                 "end: exit code 0"};
    // The stamp takes 27 columns with a process number of four digits: 20 for date and time, 7 for
    // "[1234] ". Lines are to fit in 120.
    for (const std::string& event : oneRun[r]) EXPECT_LE(event.size() + 27, 120u) << event;
  }
  std::vector<std::string> expected = oneRun[0];
  expected.insert(expected.end(), oneRun[1].begin(), oneRun[1].end());
  EXPECT_EQ(events, expected);

  // A fatal message goes on record with the phase it ended, then the end.
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 9, "ECHO"}},
                              .extraLines = {"LOGFILE=logs/harlow.log"}});
  testing_support::ProcessResult failed = run();
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.output, "9 is an invalid local conference!") << "no line end without a terminal";
  events = logEvents(readWholeFile(echo("logs") / "harlow.log"));
  // Checked first because end() - 3 on a shorter list would be undefined.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"start", "fatal (link checks): 9 is an invalid local conference!", "end: exit code 1"}));

  // A fault of the configuration itself is logged too, after the line that
  // may explain it.
  writeWholeFile(dir.path() / "HARLOW.CFG", "VELMOR=" + tree.mainDirectory() + "\r\nADDRESS=1:2/3\r\nTAGLNE=Typo BBS\r\n"
                                            "LOGFILE=logs/harlow.log\r\n");
  // With its key misspelt, the tagline counts as missing. LOGFILE stands below the misspelt line,
  // and the log still has both the ignored key and the fatal message.
  EXPECT_EQ(run().output, "Tagline not specified!");
  events = logEvents(readWholeFile(echo("logs") / "harlow.log"));
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
            (std::vector<std::string>{"start", "HARLOW.CFG line 3 ignored (unknown key): TAGLNE=Typo BBS",
                                      "fatal (start-up: HARLOW.CFG): Tagline not specified!", "end: exit code 1"}));
}

// LOGLEVEL=2: a line for every message, what was done with it and its
// header's texts (control bytes escaped); the echo directory named as it is
// on disk, not as the configuration's upper-cased copy.
TEST_F(WholeRun, AtLogLevelTwoEachMessageHasItsLine) {
  int echoConference = tree.addConference("Fido Echo", networkConference);
  int gate = tree.addConference("Gate", networkConference);
  tree.appendMessage(echoConference, {.from = "John Smith", .to = "All", .subject = "Going out", .status = networkMessage});
  // Mixed case on disk, lower case in the configuration below: the log has to show the name found
  // on disk.
  fs::path echoDir = dir.path() / "Echo" / "Velmor.General";
  // The tab is the control byte that must appear escaped in the log.
  writeWholeFile(echoDir / "2.msg", storedMessageBytes({.subject = "Greetings\tall"}, "From afar\r"));
  writeWholeFile(echoDir / "3.msg", storedMessageBytes({.from = "ARCmail 3.0", .subject = "Report"}, "Report\r"));
  writeWholeFile(echo("GATE") / "2.msg", storedMessageBytes({.subject = "Hi", .origNode = 1, .origNet = 1}, "Not the partner\r"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .fakeAddress = "1:234/99",
                              .links = {{"CONF", echoConference, "echo/velmor.general"}, {"ICONF", gate, "GATE"}},
                              .extraLines = {"LOGFILE=harlow.log", "LOGLEVEL=2"}});
  writeHarlowHgh(dir.path(), {0, 0});
  ASSERT_EQ(run().exitCode, 0);
  // A second run, so that the log also shows how the same files are described once they are in the
  // ring.
  ASSERT_EQ(run().exitCode, 0);

  std::vector<std::string> lines;
  // Keeps the conference headings and the lines for single messages and drops the counts. The
  // colon in ": passed over " matters: a count has it right after the conference number, while a
  // message line has the file name in between.
  for (const std::string& event : logEvents(readWholeFile(dir.path() / "harlow.log")))
    if (event.rfind("conference ", 0) == 0 && event.find(": exported 0;") == std::string::npos &&
        event.find(": exported 1;") == std::string::npos && event.find(": passed over ") == std::string::npos)
      lines.push_back(event);
  const std::string echoLine = "conference 1 \"Fido Echo\", echo directory Echo/Velmor.General";
  const std::string far = ": from \"Far Away\" to \"All\", subject ";
  // Exports come first, then the files in order of number. "\\t" is a backslash and a t, the
  // escaped form of the tab. The second run calls the report and the refused message duplicates
  // too, whatever was decided about them before.
  std::vector<std::string> expected = {
      echoLine,
      "conference 1: exported message 1 as 4.msg: from \"John Smith\" to \"All\", subject \"Going out\"",
      "conference 1: 2.msg posted as message 2" + far + "\"Greetings\\tall\"",
      "conference 1: 3.msg passed over (a mail-program report): from \"ARCmail 3.0\" to \"All\", subject \"Report\"",
      "conference 1: 4.msg passed over (own export, read back): from \"John Smith\" to \"All\", subject "
      "\"Going out\"",
      "conference 2 \"Gate\", echo directory GATE",
      "conference 2: 2.msg refused by the address rules" + far + "\"Hi\"",
      // The next run: everything seen before.
      echoLine,
      "conference 1: 2.msg passed over (a duplicate)" + far + "\"Greetings\\tall\"",
      "conference 1: 3.msg passed over (a duplicate): from \"ARCmail 3.0\" to \"All\", subject \"Report\"",
      "conference 1: 4.msg passed over (a duplicate): from \"John Smith\" to \"All\", subject \"Going out\"",
      "conference 2 \"Gate\", echo directory GATE",
      "conference 2: 2.msg passed over (a duplicate)" + far + "\"Hi\"",
  };
  EXPECT_EQ(lines, expected);
}

// A log that cannot be written never stops the mail: one warning on
// standard error, and the run goes on.
TEST_F(WholeRun, ALogThatCannotBeOpenedCostsOneWarning) {
  int conference = tree.addConference("Fido Echo", networkConference);
  writeWholeFile(echo("ECHO") / "2.msg", storedMessageBytes({.subject = "Greetings"}, "Hello from afar\r"));
  // The directories in this path do not exist, so opening the log fails.
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}},
                              .extraLines = {"LOGFILE=no/such/dir/harlow.log"}});
  writeHarlowHgh(dir.path(), {0});
  testing_support::ProcessResult result = run();
  EXPECT_EQ(result.exitCode, 0);
  // The import went through as usual without a log.
  EXPECT_EQ(postedMessages(tree, conference).size(), 1u);
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  EXPECT_NE(result.errors.find("harlow: the log no/such/dir/harlow.log cannot be opened"), std::string::npos)
      << result.errors;
}

// More stored messages than the ring remembers: named in the log and once
// on standard error.
TEST_F(WholeRun, AnEchoDirectoryPastTheRingsReachIsWarnedAbout) {
  int conference = tree.addConference("Fido Echo", networkConference);
  fs::create_directories(echo("ECHO"));
  // Empty files are numbered stored messages too short to read: cheap to
  // make, and they count.
  for (int i = 2; i < 2 + 5001; ++i) std::ofstream(echo("ECHO") / (std::to_string(i) + ".msg"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}},
                              .extraLines = {"LOGFILE=harlow.log"}});
  writeHarlowHgh(dir.path(), {0});
  testing_support::ProcessResult result = run();
  EXPECT_EQ(result.exitCode, 0);
  std::string warning = "warning: ECHO holds 5001 stored messages, more than the ring of conference 1 remembers (5000)";
  // Position 0 and the single line end below mean that the warning is all there is on standard
  // error.
  EXPECT_EQ(result.errors.rfind("harlow: " + warning, 0), 0u) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
  // The bracket closes the process number, so the warning must be the start of an event.
  EXPECT_NE(readWholeFile(dir.path() / "harlow.log").find("] " + warning), std::string::npos);
}

// Where reset.exe was looked for, on standard error, at the end (exit code
// 255) and at start-up (exit code 1, nothing else done).
TEST_F(WholeRun, AMissingResetExeIsNamedWithWhereItWasLookedFor) {
  int conference = tree.addConference("Fido Echo", networkConference);
  fs::create_directories(echo("ECHO"));
  writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", conference, "ECHO"}},
                              .extraLines = {"LOGFILE=harlow.log"}});
  // With a valid HARLOW.HGH nothing is needed from reset.exe at start-up, and its absence shows
  // only at the end.
  writeHarlowHgh(dir.path(), {0});
  testing_support::ProcessResult atEnd = runWithoutReset();
  EXPECT_EQ(atEnd.exitCode, 255);
  EXPECT_EQ(atEnd.output, "");
  // Canonical paths, since the scratch directory may be reached through a symbolic link. The text
  // compared stops at the last "then": the places after it are not pinned here.
  EXPECT_EQ(atEnd.errors.rfind("harlow: reset.exe could not be started at the end (looked for in " +
                                   fs::canonical(dir.path()).string() + ", then " +
                                   fs::canonical(dir.path()).string() + "/lib/harlow, then ",
                               0),
            0u)
      << atEnd.errors;

  // Without HARLOW.HGH reset.exe is needed at once. The ring left by the first run goes too, so
  // that its absence at the end proves the second run never reached a conference.
  fs::remove(dir.path() / "HARLOW.HGH");
  fs::remove(dir.path() / "1.crc");
  testing_support::ProcessResult atStart = runWithoutReset();
  EXPECT_EQ(atStart.exitCode, 1);
  EXPECT_EQ(atStart.output, "");
  EXPECT_NE(atStart.errors.find("harlow: reset.exe could not be started (looked for in "), std::string::npos)
      << atStart.errors;
  // The log holds both runs; the last two events belong to the second.
  std::vector<std::string> events = logEvents(readWholeFile(dir.path() / "harlow.log"));
  EXPECT_EQ(events.back(), "end: exit code 1");
  EXPECT_EQ(events[events.size() - 2].rfind("warning: reset.exe could not be started", 0), 0u);
  EXPECT_FALSE(fs::exists(dir.path() / "1.crc")) << "no conference was processed";
}

}  // namespace
