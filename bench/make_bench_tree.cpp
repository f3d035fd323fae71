// make_bench_tree DIRECTORY export|import N
//
// Lays out a whole run for the benchmark in DIRECTORY (which must not exist):
// a Velmor tree in BBS/ with one network conference, an echo directory
// "Echo" (configured as ECHO, so its name is found without regard to letter
// case, as on a BBS moved over from DOS), HARLOW.CFG and HARLOW.HGH.
//
//   export: N local network messages of a few lines in the conference; the
//           echo directory is empty.
//   import: no local messages; the echo directory holds N stored messages
//           2.msg .. (N+1).msg from another system, named in lower case as
//           the tossers here write them, each with its own MSGID, SEEN-BY
//           and PATH lines.
//
// The ring remembers 5,000 texts, so the texts repeat after 5,000 messages:
// message i carries text i mod 5,000. Up to 5,000 messages every text is
// distinct; beyond, the files still differ (their control lines do) and the
// last 5,000 messages in number order hold every text once. That keeps each
// run measuring what it is meant to: an export run whose import pass finds
// every message it has just written, and a second import run over the same
// directory that finds every message a duplicate. With more distinct texts
// than the ring holds, the older ones would be posted instead.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/velmor_tree.h"
#include "test_bytes.h"

namespace fs = std::filesystem;
using namespace velmor_fixture;

namespace {

constexpr int textPeriod = 5000;

// A stored message as a tosser writes it for an echo: lines end in CR.
std::string storedMessage(int i) {
  int t = i % textPeriod;
  char kludges[96];
  std::snprintf(kludges, sizeof kludges, "\x01MSGID: 2:345/6 %08x\r\x01PID: BenchMail 1.0\r", 0x10000 + i);
  std::string body = kludges;
  body += "Stored message " + std::to_string(t) + " of the far system, written for the benchmark.\r";
  body += "It has a few lines of ordinary text, as most echomail has, and no more.\r";
  body += "\r";
  body += "The last line of text number " + std::to_string(t) + " says goodbye.\r";
  body += "--- BenchMail 1.0\r * Origin: The far system (2:345/6)\r";
  body += "SEEN-BY: 234/5 345/6 " + std::to_string(1000 + i % 30000) + "\r";
  body += "\x01PATH: 345/6\r";
  return testing_support::storedMessageBytes({.from = "Remote Writer",
                                              .to = i % 10 == 0 ? "Local Writer" : "All",
                                              .subject = "Far news " + std::to_string(t),
                                              .dateTime = "05 Jan 97  13:45:10",
                                              .destNode = 5,
                                              .origNode = 6,
                                              .origNet = 345,
                                              .destNet = 234},
                                             body);
}

Message localMessage(int i) {
  int t = i % textPeriod;
  return {.from = "Local Writer",
          .to = "All",
          .subject = "Local news " + std::to_string(t),
          .lines = {"Local message " + std::to_string(t) + " of the Velmor side, written for the benchmark.",
                    "A second line, so that the message has a few lines like most do.", "",
                    "--- and a line that looks like a tear line", "Regards, number " + std::to_string(t)},
          .status = networkMessage};
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_bench_tree: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

int usage() {
  std::fprintf(stderr, "usage: make_bench_tree DIRECTORY export|import N\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  fs::path directory = argv[1];
  std::string kind = argv[2];
  int count = std::atoi(argv[3]);
  if ((kind != "export" && kind != "import") || count < 0 || count > 32000) return usage();
  if (fs::exists(directory)) {
    std::fprintf(stderr, "make_bench_tree: %s exists\n", directory.c_str());
    return 1;
  }
  fs::create_directories(directory / "Echo");

  VelmorTree tree(directory / "BBS");
  tree.writeSystem("Bench Sysop");
  int conference = tree.addConference("Bench Echo", networkConference);
  tree.addUser("Local Writer", "Lw");
  tree.addUser("Bench Sysop");
  if (kind == "export") {
    for (int i = 1; i <= count; ++i) tree.appendMessage(conference, localMessage(i));
  } else {
    for (int i = 1; i <= count; ++i) writeFile(directory / "Echo" / (std::to_string(i + 1) + ".msg"), storedMessage(i));
  }
  // A relative main directory, so that a copy of the tree is a tree of its own.
  writeHarlowCfg(directory, {.velmor = "BBS", .links = {{"CONF", conference, "ECHO"}}});
  writeHarlowHgh(directory, {0});
  return 0;
}
