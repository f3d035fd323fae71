// The sample BBS of make_sample, run through the built harlow without a
// terminal: what leaves, what is posted, what is passed over, and that a
// second run finds nothing to do. The message base is read back here with
// plain reads at the record offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture/crashmail_peer.h"
#include "harlow_process.h"
#include "test_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::get32;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;

namespace {

// Compares one sample tree before and after real runs of the program. The names in the four echo
// directories and the message counts of the four conferences are taken first, and the later
// assertions look at what was added. Subjects come from the stored messages on one side and from
// the HDR and TXT files of the message base on the other. The steps depend on their order:
// make_sample builds the tree, the second run is held against what the first one left, and inspect
// reads a file the first run exported.
const char* const echoes[] = {"fido", "local", "netmail", "hub"};

// An echo directory without stored messages gets no entry, since operator[] adds the key together
// with its first file.
std::map<std::string, std::set<std::string>> storedFiles(const fs::path& sample) {
  std::map<std::string, std::set<std::string>> files;
  for (const char* echo : echoes)
    for (const fs::path& file : testing_support::storedMessageFiles(sample / "echo" / echo))
      files[echo].insert(file.filename().string());
  return files;
}

// The text ends at its first NUL. A field that fills its width has none; find then gives npos and
// the full width is kept.
std::string field(const std::string& bytes, size_t offset, size_t width) {
  std::string text = bytes.substr(offset, width);
  return text.substr(0, text.find('\0'));
}

struct Posted {
  int32_t msgNumber;
  std::string from, subject, text;
};

// Walks the header file (M0001.HDR for conference 1) in records of 1024 bytes; each finds its text
// in the TXT file by the offset at 295 and the length at 299. A tail shorter than a record is left
// out: 2100 bytes give two messages.
std::vector<Posted> conferenceMessages(const fs::path& sample, int conference) {
  char name[16];
  std::snprintf(name, sizeof name, "M%04d.", conference);
  std::string headers = readWholeFile(sample / "BBS" / "MWORK" / (std::string(name) + "HDR"));
  std::string texts = readWholeFile(sample / "BBS" / "MWORK" / (std::string(name) + "TXT"));
  std::vector<Posted> messages;
  for (size_t at = 0; at + 1024 <= headers.size(); at += 1024) {
    std::string h = headers.substr(at, 1024);
    messages.push_back({get32(h, 303), field(h, 0, 61), field(h, 122, 61),
                        texts.substr(static_cast<size_t>(get32(h, 295)), static_cast<size_t>(get32(h, 299)))});
  }
  return messages;
}

std::vector<std::string> newFiles(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  return added;
}

// The subjects of the stored messages that are new since `before`.
std::multiset<std::string> newSubjects(const fs::path& dir, const std::set<std::string>& before,
                                       const std::set<std::string>& after) {
  std::multiset<std::string> subjects;
  for (const std::string& name : newFiles(before, after)) {
    EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name << " not in lower case";
    auto view = testing_support::parseStoredMessage(readWholeFile(dir / name));
    // A file that does not parse adds no subject, so the caller's comparison comes out one short.
    if (view) subjects.insert(view->subject);
  }
  return subjects;
}

// `local` is the count from before the run; new records are expected behind the old ones, so that
// many are skipped. The multiset keeps equal subjects apart, as a split text needs.
std::multiset<std::string> postedSubjects(const std::vector<Posted>& messages, size_t local) {
  std::multiset<std::string> subjects;
  for (size_t i = local; i < messages.size(); ++i) subjects.insert(messages[i].subject);
  return subjects;
}

TEST(Sample, OneRunExchangesTheSampleMailAndASecondRunFindsNothingToDo) {
  testing_support::TempDir dir;
  testing_support::ProcessResult made = runBuiltProgram("make_sample", dir.path(), "", {"sample"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  fs::path sample = dir.path() / "sample";
  ASSERT_TRUE(fs::exists(sample / "reset.exe"));
  auto before = storedFiles(sample);
  // Counted before the first run; taken later, the counts would include the posted messages and
  // the skip would hide them.
  std::map<int, size_t> localCount;
  for (int conference = 1; conference <= 4; ++conference)
    localCount[conference] = conferenceMessages(sample, conference).size();

  // reset.exe comes from the sample directory itself.
  testing_support::ProcessResult first = runBuiltProgram("harlow", sample);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.output, "");
  auto after = storedFiles(sample);

  // The network messages left; the local-only and the no-export one stayed.
  EXPECT_EQ(newSubjects(sample / "echo/fido", before["fido"], after["fido"]),
            (std::multiset<std::string>{"Weekend meetup", "Board rules", "Signature test"}));
  EXPECT_EQ(newSubjects(sample / "echo/local", before["local"], after["local"]).size(), 1u);
  EXPECT_EQ(newSubjects(sample / "echo/netmail", before["netmail"], after["netmail"]),
            (std::multiset<std::string>{"Your question", "Crash mail"}));
  EXPECT_EQ(newSubjects(sample / "echo/hub", before["hub"], after["hub"]),
            (std::multiset<std::string>{"Routing change"}));

  // FidoNet General: the plain echomail and the long text in three parts;
  // the copy of our own message coming back and the ARCmail report not.
  std::vector<Posted> general = conferenceMessages(sample, 1);
  EXPECT_EQ(postedSubjects(general, localCount[1]),
            (std::multiset<std::string>{"Hello From Springfield", "A Long Story", "A Long Story", "A Long Story"}));
  // Carriage returns per part, in record order: 199 + 199 + 52 makes 450 line ends for the whole
  // text.
  std::vector<long> partLines;
  for (const Posted& message : general)
    if (message.subject == "A Long Story") partLines.push_back(std::count(message.text.begin(), message.text.end(), '\r'));
  EXPECT_EQ(partLines, (std::vector<long>{199, 199, 52}));
  for (const Posted& message : general) EXPECT_NE(message.from.substr(0, 7), "Arcmail");
  // The numbers must run on without a gap from the sample's own messages into the posted ones.
  for (size_t i = 1; i < general.size(); ++i) EXPECT_EQ(general[i].msgNumber, general[i - 1].msgNumber + 1);

  EXPECT_EQ(postedSubjects(conferenceMessages(sample, 2), localCount[2]).size(), 1u);
  EXPECT_EQ(postedSubjects(conferenceMessages(sample, 3), localCount[3]),
            (std::multiset<std::string>{"Re: Crash Mail", "Routing Test"}))
      << "netmail from the hub's address is refused";
  EXPECT_EQ(postedSubjects(conferenceMessages(sample, 4), localCount[4]),
            (std::multiset<std::string>{"Re: Routing Change"}))
      << "the hub link takes only mail from the hub";

  // Whole header files are kept, so a changed byte in an old record shows as well as an added
  // record.
  std::map<int, std::string> headerFiles;
  for (int conference = 1; conference <= 4; ++conference) {
    char name[16];
    std::snprintf(name, sizeof name, "M%04d.HDR", conference);
    headerFiles[conference] = readWholeFile(sample / "BBS" / "MWORK" / name);
  }
  testing_support::ProcessResult second = runBuiltProgram("harlow", sample);
  EXPECT_EQ(second.exitCode, 0);
  // Indexing `after` above would have added an empty entry for an echo without files; the four
  // echoes each have an export by now, so the maps can be equal.
  EXPECT_EQ(storedFiles(sample), after) << "nothing exported";
  for (const auto& [conference, bytes] : headerFiles) {
    char name[16];
    std::snprintf(name, sizeof name, "M%04d.HDR", conference);
    EXPECT_EQ(readWholeFile(sample / "BBS" / "MWORK" / name), bytes) << "nothing posted in " << conference;
  }

  // inspect shows an exported file's fields, and reports a missing file
  // without creating it.
  std::vector<std::string> hubExports = newFiles(before["hub"], after["hub"]);
  // Fatal, because hubExports[0] is read next.
  ASSERT_EQ(hubExports.size(), 1u);
  std::string exported = "echo/hub/" + hubExports[0];
  testing_support::ProcessResult shown = runBuiltProgram("inspect", sample, "", {"msg", exported});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_NE(shown.output.find("From:      Harriet Vale\n"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("Dest:      1:234/99.0\n"), std::string::npos) << shown.output;
  // The value is the sum of its three names: 0x0100 Local, 0x0080 KillSent and 0x0001 Private.
  EXPECT_NE(shown.output.find("Attribute: 0x0181 Private KillSent Local\n"), std::string::npos) << shown.output;
  // INTL gives the destination first and then the origin, both without the point that the Dest
  // line shows.
  EXPECT_NE(shown.output.find("\n  ^AINTL 1:234/99 1:234/5\n"), std::string::npos) << shown.output;
  testing_support::ProcessResult missing = runBuiltProgram("inspect", sample, "", {"msg", "echo/hub/99.msg"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(fs::exists(sample / "echo/hub/99.msg"));
}

}  // namespace
