// post_message <velmor dir> <conference> <from> <to> <subject> [<to address> [<from address>]]
//
// Posts one local network message into a Velmor conference of an existing
// tree (a sample BBS, say), its text read from standard input, one line a
// line, dated now. In a netmail conference the addresses (zone:net/node or
// zone:net/node.point) say where it goes and where it is from; elsewhere they
// are left out. Prints "posted <number>". Meant for trying a node out: a BBS
// posts its users' messages itself.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <regex>
#include <string>

#include "fixture/velmor_tree.h"

namespace {

std::optional<velmor_fixture::Address> parseAddress(const std::string& text) {
  static const std::regex form(R"(^(\d{1,5}):(\d{1,5})/(\d{1,5})(?:\.(\d{1,5}))?$)");
  std::smatch parts;
  if (!std::regex_match(text, parts, form)) return std::nullopt;
  auto number = [&](size_t i) { return static_cast<int16_t>(parts[i].matched ? std::stoi(parts[i]) : 0); };
  return velmor_fixture::Address{number(1), number(2), number(3), number(4)};
}

// Velmor dates its messages MM/DD/YY HH:MM.
std::string velmorDateNow() {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%y %H:%M", std::localtime(&now));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 8) {
    std::fprintf(stderr, "usage: post_message <velmor dir> <conference> <from> <to> <subject> "
                         "[<to address> [<from address>]]\n"
                         "Posts a local network message, its text read from standard input.\n");
    return 2;
  }
  velmor_fixture::Message message{.from = argv[3], .to = argv[4], .subject = argv[5],
                                  .dateText = velmorDateNow(), .lines = {},
                                  .status = velmor_fixture::networkMessage};
  const char* const addressNames[] = {"to", "from"};
  velmor_fixture::Address* addresses[] = {&message.toAddress, &message.fromAddress};
  for (int i = 0; i < 2 && 6 + i < argc; ++i) {
    std::optional<velmor_fixture::Address> address = parseAddress(argv[6 + i]);
    if (!address) {
      std::fprintf(stderr, "post_message: the %s address %s is not zone:net/node[.point]\n", addressNames[i], argv[6 + i]);
      return 2;
    }
    *addresses[i] = *address;
  }
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    message.lines.push_back(line);
  }
  try {
    std::printf("posted %d\n", velmor_fixture::postToTree(argv[1], std::atoi(argv[2]), message));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "post_message: %s\n", error.what());
    return 1;
  }
  return 0;
}
