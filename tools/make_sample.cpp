// make_sample <directory>: writes a small Velmor BBS with its FidoNet side
// into a new, empty directory, ready for one run of harlow there:
//
//   <directory>/BBS/...        the Velmor tree: sysop, users with name and
//                              alias index entries, five conferences, local
//                              messages waiting to go out
//   <directory>/echo/<name>/   one echo directory per link, holding stored
//                              messages from other systems
//   <directory>/HARLOW.CFG     the links, addresses, tagline and the log
//                              (harlow.log, appended to by every run)
//   <directory>/HARLOW.HGH     one pointer per conference, all 0, so every
//                              local message is looked at
//   <directory>/reset.exe      the companion program, copied from beside
//                              make_sample so harlow finds it there
//
// Every stored message is there to show one rule of the run; the comment at
// each says which.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/harlow_version.h"
#include "fidomsg/stored_message.h"
#include "fixture/velmor_tree.h"

namespace fs = std::filesystem;
using velmor_fixture::Address;
using velmor_fixture::Message;
using velmor_fixture::VelmorTree;

namespace {

// This system and its neighbours.
const Address ownAddress{1, 234, 5, 0};
const char* const ownAddressText = "1:234/5";
const char* const tagline = "Harlow Sample BBS, Velmor Hills";
const Address uplink{1, 234, 6, 0};
const Address springfield{1, 100, 200, 0};
const Address hub{1, 234, 99, 0};  // the fake address: the private hub link
const char* const hubAddressText = "1:234/99";
const Address overseasPoint{2, 345, 6, 7};
const char* const akaText = "2:250/10";

// The conferences, in MWORK\MCONF.DAT order.
enum Conference { fidoGeneral = 1, velmorChat, netmail, hubPrivate, sysopCorner };

std::string joinLines(const std::vector<std::string>& lines, const char* lineEnd) {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// A stored message as a tosser leaves it in an echo directory.
struct Incoming {
  std::string from, to, subject;
  std::string dateTime;  // DD Mon YY  HH:MM:SS
  Address orig, dest;
  uint16_t attribute = 0;
  std::string text;  // without the NUL
};

void writeStoredMessage(const fs::path& file, const Incoming& message) {
  StoredMsgHeader header;
  header.setFromUserName(message.from);
  header.setToUserName(message.to);
  header.setSubject(message.subject);
  std::memcpy(header.dateTimeField(), message.dateTime.c_str(),
              std::min(message.dateTime.size(), StoredMsgHeader::dateTimeWidth - 1));
  header.setOrigZone(message.orig.zone);
  header.setOrigNet(message.orig.net);
  header.setOrigNode(message.orig.node);
  header.setOrigPoint(message.orig.point);
  header.setDestZone(message.dest.zone);
  header.setDestNet(message.dest.net);
  header.setDestNode(message.dest.node);
  header.setDestPoint(message.dest.point);
  header.setAttribute(static_cast<int16_t>(message.attribute));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.bytes.data()), static_cast<std::streamsize>(header.bytes.size()));
  out.write(message.text.data(), static_cast<std::streamsize>(message.text.size()));
  out.put('\0');
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The lines a tosser adds to echomail on its way through the network.
std::string echomailTail(const std::string& origin, const std::string& seenBy, const std::string& path) {
  return "--- Sample Tosser 2.1\r * Origin: " + origin + "\rSEEN-BY: " + seenBy + "\r\x01PATH: " + path + "\r";
}

// ---------------------------------------------------------------------------
// FidoNet General (CONF=): a network echo whose high-ASCII bytes leave as "*".

const std::vector<std::string> meetupLines = {"Hi all,", "", "we meet on Saturday at 10 in the usual place.",
                                              "Bring your own modem stories.", "", "John"};

void fillFidoGeneral(VelmorTree& tree, const fs::path& echo) {
  using velmor_fixture::networkMessage;
  tree.appendMessage(fidoGeneral, {.from = "John Smith", .to = "All", .subject = "Weekend meetup",
                                   .dateText = "02/10/24 18:05", .lines = meetupLines, .status = networkMessage});
  // Not a network message: it stays on this BBS.
  tree.appendMessage(fidoGeneral, {.from = "Alice Jones", .to = "Bob Brown", .subject = "Lunch on Friday?",
                                   .dateText = "02/11/24 12:40", .lines = {"Same place as last time?", "Alice"}});
  // From "Sysop": leaves under the sysop's own name.
  tree.appendMessage(fidoGeneral, {.from = "Sysop", .to = "All", .subject = "Board rules",
                                   .dateText = "02/12/24 08:00",
                                   .lines = {"Please keep messages on topic.", "Quote only what you answer.",
                                             "", "The Sysop"},
                                   .status = networkMessage});
  // Marked "no export" (status bit 3): it stays although it is a network message.
  tree.appendMessage(fidoGeneral, {.from = "Bob Brown", .to = "All", .subject = "Draft, not for the network",
                                   .dateText = "02/12/24 21:15", .lines = {"Still thinking about this one."},
                                   .status = networkMessage | velmor_fixture::noExportMessage});
  // Tear-line look-alikes and high-ASCII bytes (CP437 e-acute, a-umlaut,
  // box line): "---" lines become "***", the high bytes "*".
  tree.appendMessage(fidoGeneral,
                     {.from = "Alice Jones", .to = "All", .subject = "Signature test",
                      .dateText = "02/13/24 09:30",
                      .lines = {"Caf\x82 m\x84rz \xC4\xC4\xC4 menu", "---", "--- Alice's signature", "----",
                                "---not a tear line"},
                      .status = networkMessage});

  writeStoredMessage(echo / "2.msg",
                     {.from = "Dave Miller", .to = "john smith", .subject = "Hello from Springfield",
                      .dateTime = "14 Feb 24  09:12:00", .orig = springfield, .dest = ownAddress,
                      .text = "\x01MSGID: 1:100/200 65cc1a01\r" +
                              joinLines({"Hello John,", "", "greetings from Springfield. Our board is back up",
                                         "after the storm.", "", "Dave", ""},
                                        "\r") +
                              echomailTail("Springfield BBS (1:100/200)", "100/200 234/5 6", "100/200 234/6")});

  // 450 lines in all: posted as three messages of 199, 199 and 52 lines.
  std::vector<std::string> story;
  for (int line = 1; line <= 447; ++line) story.push_back("Chapter line " + std::to_string(line) + " of a long story.");
  writeStoredMessage(echo / "3.msg",
                     {.from = "Eve Long", .to = "All", .subject = "A long story",
                      .dateTime = "15 Feb 24  22:47:31", .orig = springfield, .dest = ownAddress,
                      .text = "\x01MSGID: 1:100/200 65ce9a02\r" + joinLines(story, "\r") +
                              "\r--- Sample Tosser 2.1\r * Origin: Springfield BBS (1:100/200)\r"});

  // "Weekend meetup" coming back from the uplink, as it will once this run has
  // sent it: the same text with other kludges and SEEN-BY lines. It is found
  // in the duplicate ring and not posted.
  writeStoredMessage(echo / "4.msg",
                     {.from = "John Smith", .to = "All", .subject = "Weekend meetup",
                      .dateTime = "10 Feb 24  18:05:00", .orig = uplink, .dest = ownAddress,
                      .text = std::string("\x01MSGID: 1:234/5 65c7ba11\r\x01PID: Harlow v11.0\r") +
                              joinLines(meetupLines, "\r\n") + "\r\n--- Harlow v11.0\r\n * Origin: " + tagline +
                              " (" + ownAddressText + ")\r\nSEEN-BY: 100/200 234/5 6\r\x01PATH: 234/5 6\r"});

  // Written by a mail-processing program: passed over.
  writeStoredMessage(echo / "5.msg", {.from = "ARCmail 3.0", .to = "Sysop", .subject = "Mail report",
                                      .dateTime = "16 Feb 24  03:00:00", .orig = uplink, .dest = ownAddress,
                                      .text = "Bundle 00eb0006.mo0 unpacked, 3 messages.\r"});
}

// ---------------------------------------------------------------------------
// Velmor Chat (HCONF=): high-ASCII bytes pass unchanged both ways.

void fillVelmorChat(VelmorTree& tree, const fs::path& echo) {
  tree.appendMessage(velmorChat, {.from = "Bob Brown", .to = "All", .subject = "Gr\x81\xE1" "e aus K\x94ln",
                                  .dateText = "02/14/24 19:20",
                                  .lines = {"Sch\x94ne Gr\x81\xE1" "e an alle!", "Bob"},
                                  .status = velmor_fixture::networkMessage});
  writeStoredMessage(echo / "2.msg",
                     {.from = "Carla Diaz", .to = "Bob Brown", .subject = "Re: Gr\x81\xE1" "e",
                      .dateTime = "15 Feb 24  07:55:12", .orig = springfield, .dest = ownAddress,
                      .text = "\x01MSGID: 1:100/200 65cdb702\r\xA8Qu\x82 tal, Bob? Saludos desde Espa\xA4" "a.\r\r" +
                              echomailTail("Springfield BBS (1:100/200)", "100/200 234/5 6", "100/200")});
}

// ---------------------------------------------------------------------------
// Netmail (CONF=, netmail conference): every message leaves, to the address
// in its header; incoming mail keeps its FidoNet addresses.

void fillNetmail(VelmorTree& tree, const fs::path& echo) {
  tree.appendMessage(netmail, {.from = "John Smith", .to = "Dave Miller", .subject = "Your question",
                               .dateText = "02/13/24 20:02",
                               .lines = {"Dave,", "the file is on our board in area 3.", "John"},
                               .fromAddress = ownAddress, .toAddress = springfield});
  // To a point in another zone (INTL and TOPT), sent crash.
  tree.appendMessage(netmail, {.from = "Alice Jones", .to = "Paul Point", .subject = "Crash mail",
                               .dateText = "02/14/24 06:45", .lines = {"Urgent: please call me back.", "Alice"},
                               .status = velmor_fixture::crashMessage, .fromAddress = ownAddress,
                               .toAddress = overseasPoint});

  // From a point in zone 2 to one of our points: INTL, FMPT and TOPT.
  writeStoredMessage(echo / "2.msg",
                     {.from = "Paul Point", .to = "Alice Jones", .subject = "Re: Crash mail",
                      .dateTime = "15 Feb 24  11:03:44", .orig = {2, 345, 6, 0}, .dest = ownAddress,
                      .attribute = attributePrivate,
                      .text = "\x01INTL 1:234/5 2:345/6\r\x01" "FMPT 7\r\x01TOPT 2\r\x01MSGID: 2:345/6.7 65cdf0a0\r"
                              "Hello Alice,\rcalled you, nobody home. Try again tonight.\rPaul\r"});
  // No INTL: the zone is settled by the AKA the message is addressed to.
  writeStoredMessage(echo / "3.msg",
                     {.from = "Gina Gate", .to = "Bob Brown", .subject = "Routing test",
                      .dateTime = "16 Feb 24  14:20:00", .orig = {2, 250, 33, 0}, .dest = {2, 250, 10, 0},
                      .text = "Bob, this came through the zone 2 gateway.\rGina\r"});
  // From the fake address: netmail from the private hub is refused here.
  writeStoredMessage(echo / "4.msg",
                     {.from = "Hub Sysop", .to = "Harriet Vale", .subject = "Hub netmail",
                      .dateTime = "16 Feb 24  15:00:00", .orig = hub, .dest = ownAddress,
                      .text = "\x01INTL 1:234/5 1:234/99\rThis one belongs to the hub link.\r"});
}

// ---------------------------------------------------------------------------
// Hub Private (ICONF=): exchanged privately with the fake address only.

void fillHubPrivate(VelmorTree& tree, const fs::path& echo) {
  tree.appendMessage(hubPrivate, {.from = "Sysop", .to = "Hub Sysop", .subject = "Routing change",
                                  .dateText = "02/15/24 23:10",
                                  .lines = {"From Monday we poll you at 02:30 instead of 03:00."},
                                  .status = velmor_fixture::networkMessage});
  writeStoredMessage(echo / "2.msg",
                     {.from = "Hub Sysop", .to = "Harriet Vale", .subject = "Re: Routing change",
                      .dateTime = "16 Feb 24  07:30:00", .orig = hub, .dest = ownAddress,
                      .text = "Fine with me, 02:30 it is.\r"});
  // Not from the hub: refused on this link.
  writeStoredMessage(echo / "3.msg",
                     {.from = "Dave Miller", .to = "All", .subject = "Wrong area",
                      .dateTime = "16 Feb 24  08:00:00", .orig = springfield, .dest = ownAddress,
                      .text = "This should not be here.\r"});
}

void buildSample(const fs::path& directory) {
  VelmorTree tree(directory / "BBS");
  tree.writeSystem("Harriet Vale");
  tree.addUser("Harriet Vale", "Harriet");
  tree.addUser("John Smith", "Johnny");
  tree.addUser("Alice Jones", "Ally");
  tree.addUser("Bob Brown");

  using velmor_fixture::netmailConference;
  using velmor_fixture::networkConference;
  tree.addConference("FidoNet General", networkConference);
  tree.addConference("Velmor Chat", networkConference);
  tree.addConference("Netmail", networkConference | netmailConference);
  tree.addConference("Hub Private", networkConference);
  tree.addConference("Sysop Corner");  // local only, not linked
  tree.appendMessage(sysopCorner, {.from = "Harriet Vale", .to = "All", .subject = "Notes",
                                   .dateText = "02/01/24 10:00", .lines = {"Backups run Sundays."}});

  const char* const echoes[] = {"fido", "local", "netmail", "hub"};
  for (const char* echo : echoes) fs::create_directories(directory / "echo" / echo);
  fillFidoGeneral(tree, directory / "echo" / "fido");
  fillVelmorChat(tree, directory / "echo" / "local");
  fillNetmail(tree, directory / "echo" / "netmail");
  fillHubPrivate(tree, directory / "echo" / "hub");

  // VELMOR= and the echo directories are relative to the Harlow directory,
  // so the sample can be moved and its paths stay short.
  velmor_fixture::writeHarlowCfg(directory, {.velmor = "BBS",
                                             .address = ownAddressText,
                                             .tagline = tagline,
                                             .fakeAddress = hubAddressText,
                                             .akas = {akaText},
                                             .links = {{"CONF", fidoGeneral, "echo/fido"},
                                                       {"HCONF", velmorChat, "echo/local"},
                                                       {"CONF", netmail, "echo/netmail"},
                                                       {"ICONF", hubPrivate, "echo/hub"}},
                                             .extraLines = {"LOGFILE=harlow.log"}});
  velmor_fixture::writeHarlowHgh(directory, std::vector<int32_t>(static_cast<size_t>(tree.conferenceCount()), 0));
}

// reset.exe lies beside make_sample in the build directory, and in
// <prefix>/lib/harlow beside an installed harlow-make-sample in <prefix>/bin.
fs::path companionReset(const char* argv0) {
  fs::path self(argv0);
  if (!self.has_parent_path()) {
    std::error_code error;
    self = fs::read_symlink("/proc/self/exe", error);
  }
  fs::path beside = self.parent_path() / "reset.exe";
  fs::path installed = self.parent_path() / ".." / "lib" / "harlow" / "reset.exe";
  std::error_code error;
  return fs::is_regular_file(beside, error) || !fs::is_regular_file(installed, error) ? beside
                                                                                      : installed.lexically_normal();
}

bool isEmptyOrMissing(const fs::path& directory) {
  std::error_code error;
  if (!fs::exists(directory, error)) return true;
  return fs::is_directory(directory, error) && fs::is_empty(directory, error);
}

// A path as a shell takes it: quoted when it holds anything but the plain
// characters of a path.
std::string shellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
                           std::string::npos)
    return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The harlow built beside this program, by its absolute path: the printed
// command must work as printed, and harlow need not be on PATH.
fs::path companionHarlow() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path("harlow") : self.parent_path() / "harlow";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: make_sample <directory>\n"
                "Writes a sample Velmor BBS with echo directories, HARLOW.CFG, HARLOW.HGH\n"
                "and reset.exe into <directory>, which must be new or empty.\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("make_sample (Harlow v%s)\n", harlowVersion);
    return 0;
  }
  // A directory is never named after an option: "-x" is a typo.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: make_sample <directory> (make_sample --help)\n");
    return 2;
  }
  fs::path directory = argv[1];
  if (!isEmptyOrMissing(directory)) {
    std::fprintf(stderr, "make_sample: %s is not an empty directory; nothing written\n", argv[1]);
    return 1;
  }
  fs::path reset = companionReset(argv[0]);
  if (!fs::is_regular_file(reset)) {
    std::fprintf(stderr, "make_sample: %s not found (build it first: cmake --build build; or install Harlow)\n", reset.c_str());
    return 1;
  }
  try {
    fs::create_directories(directory);
    buildSample(directory);
    fs::copy_file(reset, directory / "reset.exe", fs::copy_options::overwrite_existing);
    fs::permissions(directory / "reset.exe", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample: %s\n", error.what());
    return 1;
  }
  std::error_code error;
  fs::path absolute = fs::absolute(directory, error);
  std::printf("Sample BBS written to %s: 5 conferences, 4 linked to echo directories under echo/.\n"
              "Run harlow there: cd %s && %s\n",
              argv[1], shellWord(absolute.lexically_normal().string()).c_str(),
              shellWord(companionHarlow().string()).c_str());
  return 0;
}
