// A busy conference for the robustness tests, and the checks that the
// message base, the echo directory and HARLOW.HGH came through whole.
//
// The tree: conference 1, a network conference, holding `locals` local
// network messages (from "Local Author", subjects "Local 1", ...), and the
// echo directory ECHO holding `foreign` stored messages 2.MSG, 3.MSG, ...
// (from "Far Away", subjects "Foreign 1", ...). Every text is different, so
// no message is a duplicate of another. Every byte is read back here with
// plain streams, not through the program's record code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixture/velmor_tree.h"
#include "test_support.h"

namespace robustness {

namespace fs = std::filesystem;

constexpr int busyConference = 1;
constexpr size_t headerRecordSize = 1024;
constexpr size_t storedHeaderSize = 190;

// The whole file in one read (an empty text when it is missing).
inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline int32_t load32(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[offset + i])} << (8 * i);
  return static_cast<int32_t>(value);
}

inline std::string fieldText(const std::string& bytes, size_t offset, size_t width) {
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

// A stored message as a tosser leaves it: the header fields that matter
// here, then the text and its NUL.
inline std::string storedMessage(const std::string& from, const std::string& subject, const std::string& body) {
  std::string bytes(storedHeaderSize, '\0');
  bytes.replace(0, from.size(), from);
  bytes.replace(36, 3, "All");
  bytes.replace(72, subject.size(), subject);
  bytes.replace(144, 19, "05 Jan 97  13:45:10");
  return bytes + body + '\0';
}

inline std::string localSubject(int i) { return "Local " + std::to_string(i); }
inline std::string foreignSubject(int i) { return "Foreign " + std::to_string(i); }
inline std::string foreignFile(int i) { return std::to_string(i + 1) + ".MSG"; }  // 1.MSG is never used

// The echo directory of conference c: ECHO for the first, ECHO2, ECHO3, ...
inline std::string busyEcho(int conference) { return conference == 1 ? "ECHO" : "ECHO" + std::to_string(conference); }

inline std::vector<velmor_fixture::Link> busyLinks(int conferences) {
  std::vector<velmor_fixture::Link> links;
  for (int c = 1; c <= conferences; ++c) links.push_back({"CONF", c, busyEcho(c)});
  return links;
}

// Builds the tree under root (BBS, ECHO, HARLOW.CFG, HARLOW.HGH), with the
// same messages in each of `conferences` conferences 1, 2, ...
inline void buildBusyTree(const fs::path& root, int locals, int foreign, int conferences = 1) {
  velmor_fixture::VelmorTree tree(root / "BBS");
  tree.writeSystem("Joe Sysop");
  tree.addUser("Local Author");
  for (int c = 1; c <= conferences; ++c) {
    tree.addConference("Fido Echo " + std::to_string(c), velmor_fixture::networkConference);
    for (int i = 1; i <= locals; ++i)
      tree.appendMessage(c, {.from = "Local Author",
                             .subject = localSubject(i),
                             .lines = {"Local text number " + std::to_string(i), "second line"},
                             .status = velmor_fixture::networkMessage});
    fs::create_directories(root / busyEcho(c));
    for (int i = 1; i <= foreign; ++i)
      testing_support::writeWholeFile(root / busyEcho(c) / foreignFile(i),
                                      storedMessage("Far Away", foreignSubject(i),
                                                    "Foreign text number " + std::to_string(i) + "\r\nfrom afar\r\n"));
  }
  velmor_fixture::writeHarlowCfg(root, {.velmor = tree.mainDirectory(), .links = busyLinks(conferences)});
  velmor_fixture::writeHarlowHgh(root, std::vector<int32_t>(static_cast<size_t>(conferences), 0));
}

// The file under its upper-case name, or the lower-case one the program
// gives a file it creates.
inline fs::path existing(const fs::path& directory, const std::string& upperName) {
  if (fs::exists(directory / upperName)) return directory / upperName;
  std::string lower = upperName;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return directory / lower;
}

// The record files that must keep their sizes however a run ends (the rings
// exist only from their conference's first pass on): how many do not.
inline int recordFilesNotWhole(const fs::path& root, int conferences) {
  auto sizeOf = [](const fs::path& directory, const std::string& upperName) -> uintmax_t {
    std::error_code error;
    uintmax_t size = fs::file_size(existing(directory, upperName), error);
    return error ? 0 : size;
  };
  fs::path bbs = root / "BBS";
  int faults = 0;
  faults += sizeOf(bbs, "SYSDAT1.DAT") != 4096u;
  faults += sizeOf(bbs / "MWORK", "MCONF.DAT") != 1024u * static_cast<unsigned>(conferences);
  faults += sizeOf(bbs / "MWORK", "USERS.DAT") != 1024u;
  faults += sizeOf(root, "HARLOW.HGH") != 4u * static_cast<unsigned>(conferences);
  for (int c = 1; c <= conferences; ++c) {
    fs::path ring = existing(root, std::to_string(c) + ".CRC");
    faults += fs::exists(ring) && fs::file_size(ring) != 20004u;
  }
  return faults;
}

struct PostedMessage {
  std::string from, subject, text;
  int32_t msgNumber = 0;
};

// The message base of the conference as a checker sees it. `faults` lists
// every way it is not whole: a header file that is no whole number of
// records, a header whose text lies outside the text file or does not end
// in its NUL (or holds an earlier one, the sign of text written over), and
// message numbers that do not rise.
struct BaseState {
  std::vector<PostedMessage> messages;
  std::vector<std::string> faults;
  std::map<std::string, int> timesBySubject;  // "from|subject" -> headers
  int count(const std::string& from, const std::string& subject) const {
    auto found = timesBySubject.find(from + "|" + subject);
    return found == timesBySubject.end() ? 0 : found->second;
  }
};

inline BaseState readBase(const fs::path& bbs, int conference) {
  char name[16];
  std::snprintf(name, sizeof name, "M%04d.", conference);
  std::string headers = readFile(existing(bbs / "MWORK", std::string(name) + "HDR"));
  std::string texts = readFile(existing(bbs / "MWORK", std::string(name) + "TXT"));
  BaseState state;
  if (headers.size() % headerRecordSize != 0)
    state.faults.push_back("header file of " + std::to_string(headers.size()) + " bytes");
  int32_t previous = 0;
  for (size_t at = 0; at + headerRecordSize <= headers.size(); at += headerRecordSize) {
    std::string record = headers.substr(at, headerRecordSize);
    PostedMessage message{fieldText(record, 0, 61), fieldText(record, 122, 61), "", load32(record, 303)};
    std::string where = "record " + std::to_string(at / headerRecordSize + 1);
    int64_t offset = load32(record, 295), length = load32(record, 299);
    if (offset < 0 || length < 1 || offset + length > static_cast<int64_t>(texts.size())) {
      state.faults.push_back(where + ": text outside the text file");
    } else {
      message.text = texts.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
      if (message.text.find('\0') != message.text.size() - 1) state.faults.push_back(where + ": text not whole");
      message.text.pop_back();
    }
    if (message.msgNumber <= previous) state.faults.push_back(where + ": message number does not rise");
    previous = message.msgNumber;
    ++state.timesBySubject[message.from + "|" + message.subject];
    state.messages.push_back(message);
  }
  return state;
}

// The whole stored messages of the echo directory by "from|subject", how
// many *.msg files are not whole (no text, or a text not ending in its NUL),
// and how many hidden temporaries of an export lie there.
struct EchoState {
  std::map<std::string, int> filesBySubject;
  int partial = 0;
  int temporaries = 0;
  int count(const std::string& from, const std::string& subject) const {
    auto found = filesBySubject.find(from + "|" + subject);
    return found == filesBySubject.end() ? 0 : found->second;
  }
};

inline EchoState readEcho(const fs::path& echo) {
  EchoState state;
  for (const auto& entry : fs::directory_iterator(echo)) {
    if (entry.path().filename().string()[0] == '.') {
      ++state.temporaries;
      continue;
    }
    std::string bytes = readFile(entry.path());
    if (bytes.size() <= storedHeaderSize || bytes.back() != '\0') {
      ++state.partial;
      continue;
    }
    ++state.filesBySubject[fieldText(bytes, 0, 36) + "|" + fieldText(bytes, 72, 72)];
  }
  return state;
}

}  // namespace robustness
