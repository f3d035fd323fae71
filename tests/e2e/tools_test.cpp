// The command lines of harlow and the companion programs, and what inspect
// shows of HARLOW.HGH and a ring, run as built in scratch directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

// Iteration order of a directory is unspecified, so the names are sorted; two listings taken at
// different times can then be compared with ==. Paths are recorded, not contents.
std::vector<std::string> directoryListing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Help and version answer on standard output with 0; anything else is one
// usage line on standard error and 2. None of them touches the directory:
// a BBS directory whose HARLOW.HGH is missing stays without one.
TEST(CommandLine, HelpVersionAndWrongArgumentsTouchNothing) {
  TempDir dir;
  velmor_fixture::VelmorTree tree(dir.path() / "BBS");
  tree.writeSystem("Joe Sysop");
  velmor_fixture::writeHarlowCfg(dir.path(), {.velmor = tree.mainDirectory(), .links = {{"CONF", 1, "ECHO"}}});
  // Taken after the fixture has written its tree and HARLOW.CFG but no HARLOW.HGH, so a program
  // that went on past its arguments and created a file would show up as an extra name in the
  // comparison at the end.
  std::vector<std::string> before = directoryListing(dir.path());
  for (const char* program : {"harlow", "inspect", "make_sample", "reset.exe"}) {
    for (const char* help : {"--help", "-h"}) {
      ProcessResult shown = runBuiltProgram(program, dir.path(), "", {help});
      EXPECT_EQ(shown.exitCode, 0) << program << ' ' << help;
      EXPECT_NE(shown.output.find("usage: "), std::string::npos) << program << ' ' << help;
      EXPECT_EQ(shown.errors, "") << program;
    }
    ProcessResult version = runBuiltProgram(program, dir.path(), "", {"--version"});
    EXPECT_EQ(version.exitCode, 0) << program;
    EXPECT_NE(version.output.find("Harlow v11.0"), std::string::npos) << program;
    // An unknown option, an unknown option with a value, and a good option with one argument too
    // many. The first element spells out its type because the loop cannot deduce a list type from
    // bare nested braces.
    for (std::vector<std::string> wrong : {std::vector<std::string>{"--bogus"}, {"-x", "y"}, {"--help", "extra"}}) {
      ProcessResult refused = runBuiltProgram(program, dir.path(), "", wrong);
      EXPECT_EQ(refused.exitCode, 2) << program << ' ' << wrong[0];
      EXPECT_EQ(refused.output, "") << program;
      // One line end in all and "usage: " at position 0 together mean a single usage line with
      // nothing before it.
      EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
      EXPECT_EQ(refused.errors.rfind("usage: ", 0), 0u) << refused.errors;
    }
  }
  EXPECT_EQ(directoryListing(dir.path()), before);
  ProcessResult help = runBuiltProgram("harlow", dir.path(), "", {"--help"});
  for (const char* named : {"HARLOW.CFG", "HARLOW.HGH", ".CRC", "reset.exe", "LOGFILE=", "Exit codes"})
    EXPECT_NE(help.output.find(named), std::string::npos) << named;
}

// The command make_sample prints runs harlow as printed, from anywhere.
TEST(CommandLine, MakeSamplePrintsACommandThatWorks) {
  TempDir dir;
  // The space in the directory name makes the printed command work only if it is quoted for the
  // shell.
  ProcessResult made = runBuiltProgram("make_sample", dir.path(), "", {"my sample"});
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  size_t at = made.output.find("Run harlow there: ");
  ASSERT_NE(at, std::string::npos) << made.output;
  // The label searched for is 18 characters long, so the command starts at at + 18 and ends before
  // the next line end.
  std::string command = made.output.substr(at + 18);
  command = command.substr(0, command.find('\n'));
  fs::create_directories(dir.path() / "elsewhere");
  // Run from a sibling directory, a command that relied on the directory make_sample was started
  // in would fail here.
  ProcessResult ran = runBuiltProgram("/bin/sh", dir.path() / "elsewhere", "", {"-c", command});
  EXPECT_EQ(ran.exitCode, 0) << command << ": " << ran.output << ran.errors;
  EXPECT_TRUE(fs::exists(dir.path() / "my sample" / "1.crc")) << command;
}

// Widths are in bytes, without the line end; empty text gives 0.
size_t widestLine(const std::string& text) {
  std::istringstream lines(text);
  size_t widest = 0;
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  return widest;
}

// make_sample builds a tree, harlow runs in it, and inspect then reads what the run left. The
// order matters: the pointer values and s/1.crc looked at below belong to the state after the run.
TEST(Inspect, HighPointersRingAndEveryLineWithin80Columns) {
  TempDir dir;
  ASSERT_EQ(runBuiltProgram("make_sample", dir.path(), "", {"s"}).exitCode, 0);
  fs::path sample = dir.path() / "s";
  // Long names and a long text line, to be folded.
  writeWholeFile(sample / "echo" / "fido" / "90.msg",
                 std::string(190, 'N') + std::string(300, 'w') + " end\r\n" + std::string(1, '\0'));
  // The 190 N's written above fill the whole header, so its text fields have no closing zero and
  // run to their full width.
  ASSERT_EQ(runBuiltProgram("harlow", sample).exitCode, 0);

  ProcessResult pointers = runBuiltProgram("inspect", dir.path(), "", {"hgh", "s"});
  ASSERT_EQ(pointers.exitCode, 0) << pointers.errors;
  EXPECT_NE(pointers.output.find("HARLOW.HGH: 5 entries;"), std::string::npos) << pointers.output;
  EXPECT_NE(pointers.output.find("    1          10          10 CONF   FidoNet General\n"), std::string::npos)
      << pointers.output;

  // Two values by hand: slot 1 the newest, next slot 2.
  std::string ring(20004, '\0');
  // A ring is 4 bytes for the next slot and 5000 slots of 4 bytes, 20004 in all, low byte first.
  // Bytes 78 56 34 12 are therefore 12345678 in slot 0, and EF BE AD DE are DEADBEEF in slot 1.
  // None of the eight is zero, so the literal is not cut short and the size stays 20004.
  ring[0] = 2;
  ring.replace(4, 8, "\x78\x56\x34\x12\xEF\xBE\xAD\xDE");
  writeWholeFile(dir.path() / "9.crc", ring);
  ProcessResult shown = runBuiltProgram("inspect", dir.path(), "", {"ring", "9.crc"});
  ASSERT_EQ(shown.exitCode, 0) << shown.errors;
  EXPECT_NE(shown.output.find("next slot: 2\n"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("slots in use (not 0): 2 of 5000\n"), std::string::npos) << shown.output;
  // With 2 as the next slot, slot 1 was written last and is listed before slot 0.
  EXPECT_NE(shown.output.find("     1: DEADBEEF\n     0: 12345678\n"), std::string::npos) << shown.output;

  for (std::vector<std::string> command : {std::vector<std::string>{"echo", "s/echo/fido"},
                                           {"msg", "s/echo/fido/90.msg"},
                                           {"conf", "s/BBS", "1"},
                                           {"hgh", "s"},
                                           {"ring", "s/1.crc"},
                                           {"--help"}}) {
    // The paths are relative to the scratch directory, which holds the sample as s.
    ProcessResult result = runBuiltProgram("inspect", dir.path(), "", command);
    EXPECT_EQ(result.exitCode, 0) << command[0] << result.errors;
    EXPECT_LE(widestLine(result.output), 80u) << command[0] << '\n' << result.output;
  }
  ProcessResult folded = runBuiltProgram("inspect", dir.path(), "", {"msg", "s/echo/fido/90.msg"});
  // The first row takes 78 w's; the continuation is indented by 4 and takes 76, exactly the 80
  // columns allowed.
  EXPECT_NE(folded.output.find(std::string(78, 'w') + "\n    " + std::string(76, 'w')), std::string::npos)
      << folded.output;
}

// A header made by hand: names, subject and date, addresses left 0, the
// attribute word at byte 186.
std::string storedMessage(uint16_t attribute) {
  // Each replace puts in as many bytes as it takes out, so the header stays 190 bytes and the
  // later offsets hold. A longer name needs its count changed with it.
  std::string header(190, '\0');
  header.replace(0, 4, "Anne");
  header.replace(36, 3, "Bob");
  header.replace(72, 2, "Hi");
  header.replace(144, 19, "01 Jan 24  10:00:00");
  // Low byte first: 0x0108 puts 0x08 at 186 and 0x01 at 187.
  header[186] = static_cast<char>(attribute & 0xFF);
  header[187] = static_cast<char>(attribute >> 8);
  return header + "Hello\r" + std::string(1, '\0');
}

// What inspect says of files that are not what they should be, and of the
// attribute bits, by their FidoNet names.
TEST(Inspect, NamesAttributesAndRefusesWhatIsNoStoredMessage) {
  TempDir dir;
  writeWholeFile(dir.path() / "sent.msg", storedMessage(0x0108));
  // 0x0495 is 0x0001 + 0x0004 + 0x0010 + 0x0080 + 0x0400. The first four have names in the
  // expected line; the last is shown as a number.
  writeWholeFile(dir.path() / "odd.msg", storedMessage(0x0495));
  // The first line is 18 characters, so its carriage return (0x0D) falls at byte 18, inside the 36
  // bytes of the From field. The 200 x's make the file longer than a header, so that byte, not the
  // length, is what gets it refused.
  writeWholeFile(dir.path() / "HARLOW.CFG", "VELMOR=/srv/velmor\r\nADDRESS=1:234/5\r\n" + std::string(200, 'x'));
  writeWholeFile(dir.path() / "1.crc", std::string(1, '\x02') + std::string(20003, '\0'));
  fs::create_directories(dir.path() / "empty");
  struct Case {
    std::vector<std::string> command;
    int exitCode;
    std::string output, errors;  // found in them
  };
  const Case cases[] = {
      {{"msg", "sent.msg"}, 0, "Attribute: 0x0108 Sent Local\n", ""},
      {{"msg", "odd.msg"}, 0, "Attribute: 0x0495 Private Received FileAttached KillSent +0x0400\n", ""},
      {{"msg", "HARLOW.CFG"}, 1, "",
       "inspect: HARLOW.CFG: not a stored message (control byte 0x0D in its From field)\n"},
      {{"msg", "1.crc"}, 1, "", "inspect: 1.crc: not a stored message (control byte 0x02 in its From field)\n"},
      {{"hgh", "empty"}, 1, "", "inspect: empty/HARLOW.HGH: not found (a first run creates it)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    ProcessResult result = runBuiltProgram("inspect", dir.path(), "", c.command);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // An empty expected text is found in any output, so for the refused files this check says
    // nothing; the one on the exit code below demands that their output be empty.
    EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    EXPECT_NE(result.errors.find(c.errors), std::string::npos) << result.errors;
    if (c.exitCode != 0) {
      EXPECT_EQ(result.output, "");
    }
  }
}

}  // namespace
