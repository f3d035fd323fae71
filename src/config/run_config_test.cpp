/*
 * Checks how the text of HARLOW.CFG becomes a configuration, by writing it to a temporary
 * directory and running the real loader on it. Most tests are tables: loadFrom turns the outcome
 * into one string, the configuration or "fatal: " with the message, and runCases compares that
 * with the expected string. Tests on switches, log settings, ignored lines and fault lists look at
 * fields or lists that this string leaves out. The loader opens the file by its bare name and ends
 * the run on a fault, so a TempDir and a CatchFatal must be alive before it is called.
 */
#include "config/run_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

using testing_support::CatchFatal;
using testing_support::FatalCaught;
using testing_support::fatalMessageOf;
using testing_support::noFatalError;
using testing_support::TempDir;
using testing_support::writeWholeFile;

// The point is written even when it is 0, so 1:2/3 shows as 1:2/3.0 and a point filled by mistake
// would be seen.
std::string show(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
}

// The whole configuration on one line, so a table row states all of it.
std::string show(const RunConfig& c) {
  // Texts stand in brackets so that a blank kept at either end is visible, and an address text is
  // followed by the numbers parsed from it. The switches, log settings and ignored lines have
  // tests of their own.
  std::string text = "velmor=[" + c.mainDirectory + "] address=[" + c.addressText + "]=" + show(c.address) +
                     " tagline=[" + c.tagline + "] fake=[" + c.fakeAddressText + "]=" + show(c.fakeAddress) + " akas=(";
  // akas is a fixed array while akaTexts can grow, so the index is checked before the array is
  // read; a text beyond the table would show as "?".
  for (size_t i = 0; i < c.akaTexts.size(); ++i)
    text += (i ? " [" : "[") + c.akaTexts[i] + "]=" + (i < maxAkas ? show(c.akas[i]) : "?");
  text += ") links=(";
  for (size_t i = 0; i < c.links.size(); ++i) {
    const AreaLink& l = c.links[i];
    // A link reads conference/highAscii/viaFakeAddress/directory: HCONF=7,d:\mail becomes
    // 7/1/0/D:\MAIL.
    text += (i ? " " : "") + std::to_string(l.conference) + "/" + std::to_string(l.highAscii) + "/" +
            std::to_string(l.viaFakeAddress) + "/" + l.directory;
  }
  return text + ")";
}

// "fatal: <message>" when the load ends the run, else the configuration.
std::string loadFrom(const std::string& fileText, const char* fileName = "HARLOW.CFG") {
  // A fresh directory for each call keeps a file written for one table row from being found by the
  // next.
  TempDir dir;
  CatchFatal fatal;
  writeWholeFile(dir.path() / fileName, fileText);
  std::string message = fatalMessageOf(loadConfiguration);
  return message == noFatalError ? show(runConfig) : "fatal: " + message;
}

const std::string kBase = "VELMOR=c:\\bbs\nADDRESS=1:2/3\nTAGLINE=T\n";
// What show gives for kBase up to the AKA list. A change to kBase or to the format in show has to
// be made here too.
const std::string kBaseSeen = "velmor=[c:\\bbs] address=[1:2/3]=1:2/3.0 tagline=[T] fake=[]=0:0/0.0";

// For rows in which the base values stay as they are and just the AKAs or links differ. Rows that
// change another value spell out the whole string.
std::string baseWith(const std::string& akas, const std::string& links) {
  return kBaseSeen + " akas=(" + akas + ") links=(" + links + ")";
}

struct Case {
  const char* name;
  std::string file;
  std::string expected;
};

// EXPECT_EQ lets the loop go on after a failure, so one run reports all failing rows, told apart
// by their names.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(loadFrom(c.file), c.expected) << c.name;
}

// A refused key form is proved through the required value it leaves unset: with two blanks before
// "=", ADDRESS is not recognised and the load ends with "Address not specified!". A tab before a
// key has the same effect, since only blanks are trimmed from the front of a line. In "last line
// wins", ADDRESS=234 would be a fault if it were judged, but values are checked after the last
// line has been read.
TEST(LoadConfiguration, KeyLines) {
  runCases({
      {"lower case, a blank on each side of =", "velmor = c:\\bbs\nAddress =1:2/3\ntagline= T\n", baseWith("", "")},
      {"two blanks before = is no key", "VELMOR=c:\\bbs\nADDRESS  = 1:2/3\nTAGLINE=T\n", "fatal: Address not specified!"},
      {"colon for = is no key", "VELMOR=c:\\bbs\nADDRESS:1:2/3\nTAGLINE=T\n", "fatal: Address not specified!"},
      {"blank inside the key", "VELMOR=c:\\bbs\nADD RESS=1:2/3\nTAGLINE=T\n", "fatal: Address not specified!"},
      {"key after blanks", "VELMOR=c:\\bbs\n   ADDRESS=1:2/3\nTAGLINE=T\n", baseWith("", "")},
      {"key after a tab", "VELMOR=c:\\bbs\nADDRESS=1:2/3\n\tTAGLINE=T\n", "fatal: Tagline not specified!"},
      {"comments, blank and unknown lines", ";VELMOR=x\n\nNOISE=1\n# CONF=1,c:\\x\n" + kBase, baseWith("", "")},
      {"last line wins", "VELMOR=d:\\old\nADDRESS=234\n" + kBase, baseWith("", "")},
      {"no line end on the last line", "VELMOR=c:\\bbs\nADDRESS=1:2/3\nTAGLINE=T", baseWith("", "")},
      {"CR LF line ends", "VELMOR=c:\\bbs\r\nADDRESS=1:2/3\r\nTAGLINE=T\r\nCONF=1,c:\\x\r\n", baseWith("", "1/0/0/C:\\X")},
      {"Ctrl-Z ends the text", kBase + "CONF=1,c:\\x\r\n\x1a" + "CONF=2,c:\\y\r\n", baseWith("", "1/0/0/C:\\X")},
      {"values keep case and inner blanks; ends trimmed at the close",
       "VELMOR =  C:\\Velmor Bbs\\\nADDRESS=  2:345/6.7@fidonet\nTAGLINE =   The  Harbour BBS\n",
       "velmor=[C:\\Velmor Bbs\\] address=[2:345/6.7@fidonet]=2:345/6.7 tagline=[The  Harbour BBS] fake=[]=0:0/0.0 "
       "akas=() links=()"},
      // A line is read whole, however long: a key in a note line's tail,
      // where a 128-byte line buffer would have cut it, stays a note.
      {"a key at character 128 of a note line stays a note",
       kBase + std::string(127, 'x') + "TAGLINE=" + std::string(65, 'y') + "\n" + std::string(128, ';') +
           "CONF=5,c:\\x\n",
       baseWith("", "")},
      {"a long key line is one line", kBase + "CONF=5," + std::string(150, ' ') + "c:\\x\n", baseWith("", "5/0/0/C:\\X")},
      {"CR CR LF: every trailing CR goes", "VELMOR=c:\\bbs\r\r\nADDRESS=1:2/3 \r\r\nTAGLINE=T\r\r\nCONF=1,c:\\x\r\r\n",
       baseWith("", "1/0/0/C:\\X")},
      {"a NUL in a key line ends the run", kBase + "CONF=1,c:\\x\nHCO" + std::string(1, '\0') + "NF=2,c:\\y\n",
       "fatal: HARLOW.CFG line 5 holds a NUL byte; the run ends before anything is touched"},
      {"a NUL after a key line's value", kBase + "TAGLINE=T" + std::string(1, '\0') + "x\n",
       "fatal: HARLOW.CFG line 4 holds a NUL byte; the run ends before anything is touched"},
      {"a NUL in a note line is no matter", kBase + ";note" + std::string(1, '\0') + "CONF=1,c:\\x\n", baseWith("", "")},
  });
}

// The loader reports just the first fault, so each row shows which check comes first. In the last
// row ADDRESS=234 has no net, yet the missing tagline is reported, because the checks for empty
// values run before any address is parsed.
TEST(LoadConfiguration, RequiredValuesInOrder) {
  runCases({
      {"nothing at all", "", "fatal: Velmor main directory not specified!"},
      {"main directory first", "ADDRESS=1:2/3\n", "fatal: Velmor main directory not specified!"},
      {"blank value is missing", "VELMOR=   \nADDRESS=1:2/3\nTAGLINE=T\n", "fatal: Velmor main directory not specified!"},
      {"address before tagline", "VELMOR=c:\\bbs\n", "fatal: Address not specified!"},
      {"required values before address parsing", "VELMOR=c:\\bbs\nADDRESS=234\nCONF=1,c:\\x\n",
       "fatal: Tagline not specified!"},
  });
}

// Numbers are kept in 16 bits, so node 70000 becomes 70000 - 65536 = 4464; an empty zone and the
// point "x" both give 0. Fake and AKA texts keep their leading blank because the closing trim
// leaves them out, and the numbers are still found behind it. An empty fake address is skipped,
// while an empty AKA line is parsed and refused. Addresses are parsed as main, fake, then AKAs,
// whatever their order in the file.
TEST(LoadConfiguration, Addresses) {
  // ADDRESS is left out so that a row can supply the one it tests.
  const std::string head = "VELMOR=c:\\bbs\nTAGLINE=T\n";
  runCases({
      {"zone:net/node", head + "ADDRESS=1:234/5\n",
       "velmor=[c:\\bbs] address=[1:234/5]=1:234/5.0 tagline=[T] fake=[]=0:0/0.0 akas=() links=()"},
      {"no net", head + "ADDRESS=234/5\n", "fatal: Net not specified in address: zone:net/node!"},
      {"no node", head + "ADDRESS=1:234\n", "fatal: Node not specified in address: zone:net/node!"},
      {"slash only before the colon", head + "ADDRESS=1/2:3\n", "fatal: Node not specified in address: zone:net/node!"},
      {"empty zone, negative and wrapped parts", head + "ADDRESS=:-2/70000.x\n",
       "velmor=[c:\\bbs] address=[:-2/70000.x]=0:-2/4464.0 tagline=[T] fake=[]=0:0/0.0 akas=() links=()"},
      {"empty fake address is not parsed", kBase + "FAKEADDRESS=\n", baseWith("", "")},
      {"fake address keeps its blank", kBase + "fakeaddress = 2:3/4.5\n",
       "velmor=[c:\\bbs] address=[1:2/3]=1:2/3.0 tagline=[T] fake=[ 2:3/4.5]=2:3/4.5 akas=() links=()"},
      {"fake address without net", kBase + "FAKEADDRESS=2\n", "fatal: Net not specified in fakeaddress: zone:net/node!"},
      {"fake address without node", kBase + "FAKEADDRESS=2:3\n",
       "fatal: Node not specified in fakeaddress: zone:net/node!"},
      {"akas in file order", kBase + "AKA=2:3/4\naka = 5:6/7.8\n", baseWith("[2:3/4]=2:3/4.0 [ 5:6/7.8]=5:6/7.8", "")},
      {"aka without net", kBase + "AKA=1:2/3\nAKA=5\n", "fatal: Net not specified in aka: zone:net/node!"},
      {"aka without node", kBase + "AKA=1:2\n", "fatal: Node not specified in aka: zone:net/node!"},
      {"an empty AKA line still counts", kBase + "AKA=\n", "fatal: Net not specified in aka: zone:net/node!"},
      {"address parsed before fake address", "VELMOR=x\nADDRESS=1:2\nTAGLINE=T\nFAKEADDRESS=9\n",
       "fatal: Node not specified in address: zone:net/node!"},
      {"fake address parsed before akas", kBase + "AKA=9\nFAKEADDRESS=9\n",
       "fatal: Net not specified in fakeaddress: zone:net/node!"},
  });
}

// The directory is taken from the upper-cased copy of the line, hence C:\FIDO\ECHO1, while the
// byte E9 stays as it is. Blanks around the number and the directory fall away. A line without a
// comma or directory adds no link and is no fault, and two links for conference 2 both stay, since
// nothing merges them.
TEST(LoadConfiguration, Links) {
  runCases({
      {"three kinds, directories upper-cased", kBase + "CONF=12,c:\\fido\\echo1\nhconf =7 , d:\\mail\nIConf=3,e:\\gate\n",
       baseWith("", "12/0/0/C:\\FIDO\\ECHO1 7/1/0/D:\\MAIL 3/1/1/E:\\GATE")},
      {"no comma, or nothing after it", kBase + "CONF=12\nCONF=12,   \n", baseWith("", "")},
      {"no number gives conference 0", kBase + "CONF=abc,c:\\x\n", baseWith("", "0/0/0/C:\\X")},
      {"the first comma splits", kBase + "CONF= 5 ,c:\\y,z\n", baseWith("", "5/0/0/C:\\Y,Z")},
      {"only ASCII letters change case", kBase + "CONF=1,c:\\caf\xe9\n", baseWith("", "1/0/0/C:\\CAF\xe9")},
      {"duplicates kept in file order", kBase + "CONF=2,c:\\b\nCONF=1,c:\\a\nCONF=2,c:\\c\n",
       baseWith("", "2/0/0/C:\\B 1/0/0/C:\\A 2/0/0/C:\\C")},
  });
}

// Numbers run from 1, so the last line carries count in both places: with "CONF=" and 2 the text
// ends in CONF=2,c:\e2.
std::string repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += line + std::to_string(i) + ",c:\\e" + std::to_string(i) + "\n";
  return text;
}

// The table capacities and field widths: a file beyond any of them is refused
// by name, never cut short.
TEST(LoadConfiguration, LimitsAreRefusedNotCut) {
  {
    // Exactly maxLinks links must load. Looking at the last one shows that the end of the table
    // was filled, without comparing a string of a thousand links.
    TempDir dir;
    CatchFatal fatal;
    writeWholeFile(dir.path() / "HARLOW.CFG", kBase + repeated("CONF=", maxLinks));
    loadConfiguration();
    // Fatal on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(runConfig.links.size(), static_cast<size_t>(maxLinks));
    EXPECT_EQ(runConfig.links.back().conference, maxLinks);
    EXPECT_EQ(runConfig.links.back().directory, "C:\\E1000");
  }
  std::string akas;
  for (int i = 1; i <= maxAkas; ++i) akas += "AKA=1:2/" + std::to_string(i) + "\n";
  // Twenty AKAs fill the table. The closing parenthesis in the searched text makes sure that the
  // twentieth is also the last one shown.
  EXPECT_NE(loadFrom(kBase + akas).find("[1:2/20]=1:2/20.0)"), std::string::npos);

  // The lengths are built to sit on the limit or one past it: "c:\" and 78 letters make 81,
  // "1:2/3@" and 75 make 81, "c:\" and 76 make the 79 a directory may have. Blanks at the ends are
  // trimmed before a tagline or directory is measured, but those inside count, as in the address
  // of 5 + 74 + 2 characters.
  const std::string text80(80, 'v');
  runCases({
      {"a link beyond the table", kBase + repeated("CONF=", maxLinks + 1),
       "fatal: Too many conference links in HARLOW.CFG (at most 1000)!"},
      {"a 21st AKA line", kBase + akas + "AKA=1:2/99\n", "fatal: Too many AKA lines in HARLOW.CFG (at most 20)!"},
      {"80 characters fit", "VELMOR=c:\\bbs\nADDRESS=1:2/3\nTAGLINE = " + text80 + "\n",
       "velmor=[c:\\bbs] address=[1:2/3]=1:2/3.0 tagline=[" + text80 + "] fake=[]=0:0/0.0 akas=() links=()"},
      {"81-character tagline", "VELMOR=c:\\bbs\nADDRESS=1:2/3\nTAGLINE=" + text80 + "w\n",
       "fatal: Value too long in HARLOW.CFG (at most 80 characters): TAGLINE"},
      {"81-character main directory", "VELMOR=c:\\" + std::string(78, 'd') + "\nADDRESS=1:2/3\nTAGLINE=T\n",
       "fatal: Value too long in HARLOW.CFG (at most 80 characters): VELMOR"},
      {"81-character address", "VELMOR=c:\\bbs\nADDRESS=1:2/3" + std::string(74, ' ') + "@x\nTAGLINE=T\n",
       "fatal: Value too long in HARLOW.CFG (at most 80 characters): ADDRESS"},
      {"81-character fake address", kBase + "FAKEADDRESS=1:2/3@" + std::string(75, 'f') + "\n",
       "fatal: Value too long in HARLOW.CFG (at most 80 characters): FAKEADDRESS"},
      {"81-character AKA", kBase + "AKA=1:2/3@" + std::string(75, 'a') + "\n",
       "fatal: Value too long in HARLOW.CFG (at most 80 characters): AKA"},
      {"a replaced long value is no fault", "TAGLINE=" + text80 + "w\n" + kBase, baseWith("", "")},
      {"79-character directory fits", kBase + "CONF=4, c:\\" + std::string(76, 'd') + " \n",
       baseWith("", "4/0/0/C:\\" + std::string(76, 'D'))},
      {"80-character directory", kBase + "CONF=4,c:\\" + std::string(77, 'd') + "\n",
       "fatal: Echo directory too long in HARLOW.CFG (at most 79 characters): conference 4"},
  });
}

TEST(LoadConfiguration, FileThatCannotBeOpened) {
  TempDir dir;
  CatchFatal fatal;
  // Nothing has been written to the directory yet, so the open finds no file at all.
  EXPECT_EQ(fatalMessageOf(loadConfiguration), "Unable to find HARLOW.CFG");
  // Present but not openable for update: given up after the retries.
  std::filesystem::create_directory(dir.path() / "HARLOW.CFG");
  EXPECT_EQ(fatalMessageOf(loadConfiguration), "Unable to find HARLOW.CFG");
}

// The file is stored as harlow.cfg while the loader asks for HARLOW.CFG. Where the file system
// tells letter case apart, this passes only if the open looks past it.
TEST(LoadConfiguration, FileNameLetterCaseIgnored) {
  EXPECT_EQ(loadFrom(kBase, "harlow.cfg"), baseWith("", ""));
}

}  // namespace

namespace {

// "msgid/tzutc/charset" as 0 and 1, or "fatal: <message>".
std::string switchesFrom(const std::string& lines) {
  std::string loaded = loadFrom(kBase + lines);
  // With position 0, rfind can match at the very start only, so this tests for the prefix; a fatal
  // text is handed on unchanged.
  if (loaded.rfind("fatal: ", 0) == 0) return loaded;
  return std::to_string(runConfig.msgid) + "/" + std::to_string(runConfig.tzutc) + "/" +
         std::to_string(runConfig.charset);
}

// An absent switch is off, but one written with an empty value is refused, because the reader
// remembers that the key was seen. Case is ignored for the comparison, while the message repeats
// the value as written, less its outer blanks. Nothing strips a note behind a value, so "YES ; on"
// is judged whole and refused. MSGID with two blanks before "=" is not taken as a key, so the
// switch stays off without a fault.
TEST(LoadConfiguration, KludgeSwitches) {
  struct SwitchCase {
    const char* name;
    std::string lines;
    std::string expected;
  };
  const SwitchCase cases[] = {
      {"none set: all off", "", "0/0/0"},
      {"all three on", "MSGID=YES\nTZUTC=YES\nCHARSET=YES\n", "1/1/1"},
      {"any letter case, both key forms", "msgid =yes\nTzUtc=Yes\ncharset =yEs\n", "1/1/1"},
      {"blanks around the value", "MSGID= YES \nTZUTC =  NO\n", "1/0/0"},
      {"explicit NO", "MSGID=NO\nTZUTC=no\nCHARSET=No\n", "0/0/0"},
      {"the last line counts", "MSGID=YES\nMSGID=NO\nCHARSET=NO\nCHARSET=YES\n", "0/0/1"},
      {"a bad value replaced later is never judged", "TZUTC=maybe\nTZUTC=YES\n", "0/1/0"},
      {"two blanks before = is no key", "MSGID  =YES\n", "0/0/0"},
      {"other value", "MSGID=ON\n", "fatal: Invalid value in HARLOW.CFG (YES or NO): MSGID=ON"},
      {"shown as written", "tzutc=Maybe\n", "fatal: Invalid value in HARLOW.CFG (YES or NO): TZUTC=Maybe"},
      {"empty value", "CHARSET=\n", "fatal: Invalid value in HARLOW.CFG (YES or NO): CHARSET="},
      {"a note after the value", "MSGID=YES ; on\n", "fatal: Invalid value in HARLOW.CFG (YES or NO): MSGID=YES ; on"},
      {"YES as a prefix", "CHARSET=YESS\n", "fatal: Invalid value in HARLOW.CFG (YES or NO): CHARSET=YESS"},
  };
  for (const SwitchCase& c : cases) EXPECT_EQ(switchesFrom(c.lines), c.expected) << c.name;
}

// Without the key the level is 1. The trimmed text is compared as a whole and not as a number, so
// 02 is refused although it would count as 2, and an empty value replaces the default and is
// refused as well.
TEST(LoadConfiguration, LogLevel) {
  struct {
    std::string lines, expected;
  } cases[] = {
      {"", "1"},
      {"LOGLEVEL=2\n", "2"},
      {"loglevel = 1 \n", "1"},
      {"LOGLEVEL=2\nLOGLEVEL=1\n", "1"},
      {"LOGLEVEL=3\n", "fatal: Invalid value in HARLOW.CFG (1 or 2): LOGLEVEL=3"},
      {"LOGLEVEL=\n", "fatal: Invalid value in HARLOW.CFG (1 or 2): LOGLEVEL="},
      {"LOGLEVEL=02\n", "fatal: Invalid value in HARLOW.CFG (1 or 2): LOGLEVEL=02"},
  };
  for (const auto& c : cases) {
    std::string loaded = loadFrom(kBase + c.lines);
    EXPECT_EQ(loaded.rfind("fatal: ", 0) == 0 ? loaded : std::to_string(runConfig.logLevel), c.expected) << c.lines;
  }
}

// The bad switch stands on the first line, yet the missing tagline wins: switches are judged after
// the required values, not where they are read.
TEST(LoadConfiguration, SwitchErrorComesAfterTheRequiredValues) {
  EXPECT_EQ(loadFrom("MSGID=bad\nVELMOR=c:\\bbs\nADDRESS=1:2/3\n"), "fatal: Tagline not specified!");
}

// LOGFILE= is a text value like the others; lines that look like key lines
// but are not taken are kept with their line number, so the log can name
// them. Pieces of a long line keep its number; blank, comment and note lines
// are not key lines.
TEST(LoadConfiguration, LogFileAndIgnoredKeyLines) {
  TempDir dir;
  CatchFatal fatal;
  writeWholeFile(dir.path() / "HARLOW.CFG",
                 kBase + "logfile = Logs\\Harlow.Log  \n"  // 4
                         "CNF=1,echo\\fido\n"              // 5
                         "; CONF=2,echo\\x\n"
                         "\n"
                         "CONF=3\n"                        // 8
                         "HCONF=4,   \n"                   // 9
                         "Just a note: a=b\n" +
                         std::string(130, 'x') + "\n"      // 11 (two pieces)
                         "Tag_Line =x\n");                 // 12
  loadConfiguration();
  EXPECT_EQ(runConfig.logFile, "Logs\\Harlow.Log");
  // text is the line after its outer blanks are trimmed, so "HCONF=4,   " is kept as "HCONF=4,".
  // Letters stay as written although keys are matched in upper case.
  struct Expected {
    int line;
    std::string text, reason, said;
  } expected[] = {{5, "CNF=1,echo\\fido", "unknown key", "HARLOW.CFG line 5: unknown key CNF, line ignored"},
                  {8, "CONF=3", "no comma between conference and directory",
                   "HARLOW.CFG line 8: CONF with no comma between conference and directory, line ignored"},
                  {9, "HCONF=4,", "no echo directory", "HARLOW.CFG line 9: HCONF with no echo directory, line ignored"},
                  {12, "Tag_Line =x", "unknown key", "HARLOW.CFG line 12: unknown key Tag_Line, line ignored"}};
  // Fatal on failure, because the loop below indexes ignoredLines by the size of expected.
  ASSERT_EQ(runConfig.ignoredLines.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(runConfig.ignoredLines[i].lineNumber, expected[i].line) << i;
    EXPECT_EQ(runConfig.ignoredLines[i].text, expected[i].text) << i;
    EXPECT_EQ(runConfig.ignoredLines[i].reason, expected[i].reason) << i;
    EXPECT_EQ(describeIgnoredLine(runConfig.ignoredLines[i]), expected[i].said) << i;
  }
  // One character over the limit of 80 shows that the log file name is measured like the other
  // values.
  writeWholeFile(dir.path() / "HARLOW.CFG", kBase + "LOGFILE=" + std::string(81, 'l') + "\n");
  EXPECT_THROW(loadConfiguration(), FatalCaught);
}

// Every fault in the order a run meets them, the first being the one the
// loader ends the run with; lines after a fault are still read.
TEST(ConfigurationFaults, AllAreListedAndTheFirstIsTheLoadersFatal) {
  TempDir dir;
  CatchFatal fatal;
  writeWholeFile(dir.path() / "HARLOW.CFG", "CONF=1," + std::string(80, 'd') + "\n"
                                            "ADDRESS=234/5\nFAKEADDRESS=1:2\nMSGID=maybe\nCONF=2,echo\n");
  std::vector<std::string> faults = readConfiguration();
  std::vector<std::string> expected = {"Echo directory too long in HARLOW.CFG (at most 79 characters): conference 1",
                                       "Velmor main directory not specified!",
                                       "Tagline not specified!",
                                       "Invalid value in HARLOW.CFG (YES or NO): MSGID=maybe",
                                       "Net not specified in address: zone:net/node!",
                                       "Node not specified in fakeaddress: zone:net/node!"};
  EXPECT_EQ(faults, expected);
  ASSERT_EQ(runConfig.links.size(), 1u) << "the link after the fault was read";
  EXPECT_EQ(runConfig.links[0].directory, "ECHO");
  EXPECT_EQ(fatalMessageOf(loadConfiguration), expected.front());

  // The rewritten file has one fault, and the list must hold just that one: faults of the earlier
  // reading do not carry over, and the good AKA before it adds none.
  writeWholeFile(dir.path() / "HARLOW.CFG", kBase + "AKA=1:2/3\nAKA=1:2\n");
  EXPECT_EQ(readConfiguration(), std::vector<std::string>{"Node not specified in aka: zone:net/node!"});
  // A file that cannot be opened is the sole fault, because reading stops there. The required
  // values are not reported as missing on top of it.
  std::filesystem::remove(dir.path() / "HARLOW.CFG");
  EXPECT_EQ(readConfiguration(), std::vector<std::string>{"Unable to find HARLOW.CFG"});
}

}  // namespace
