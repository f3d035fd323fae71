// inspect: shows a sysop, readably, what Harlow reads and writes.
//
//   inspect [--lines=N] msg <file.msg>...       stored messages: header and text
//   inspect [--lines=N] conf <velmor dir> <n>   a Velmor conference and its messages
//   inspect echo <dir>                          the stored messages of an echo directory
//
// It only reads. Files are opened as Harlow opens them (for update, sharing
// deny-none, every read under a region lock), so it can look at a BBS that
// is in use; and since an update open of a missing file would create it,
// every file is checked for first and a missing one is reported, never made.
// Control bytes are shown visibly: SOH as ^A, other control bytes as ^X,
// DEL and bytes above 127 as \xNN; CR LF and CR end a line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/velmor_paths.h"
#include "bbsdata/velmor_records.h"
#include "fidomsg/stored_message.h"
#include "platform/dos_path.h"
#include "sharedio/shared_io.h"

namespace {

// Texts are shown up to this many bytes; Velmor and the import keep less.
constexpr size_t largestText = 1 << 20;

int maxTextLines = 0;  // 0: every line

int usage() {
  std::fprintf(stderr,
               "usage: inspect [--lines=N] msg <file.msg>...\n"
               "       inspect [--lines=N] conf <velmor main directory> <conference number>\n"
               "       inspect echo <echo directory>\n"
               "--lines=N shows at most N lines of each message text.\n");
  return 2;
}

// ---- Showing bytes -------------------------------------------------------

void appendVisible(std::string& out, unsigned char c) {
  char escaped[8];
  if (c < 0x20) {
    out += '^';
    out += static_cast<char>(c + '@');
  } else if (c >= 0x7F) {
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
  } else {
    out += static_cast<char>(c);
  }
}

// A header field on one line: every control byte visible, CR included.
std::string visible(std::string_view text) {
  std::string out;
  for (unsigned char c : text) appendVisible(out, c);
  return out;
}

// A text cut into lines at CR LF and at CR; a last line without a line end
// is kept.
std::vector<std::string> visibleLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    appendVisible(line, c);
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

void printText(std::string_view text, const char* indent) {
  std::vector<std::string> lines = visibleLines(text);
  size_t shown = lines.size();
  if (maxTextLines > 0 && shown > static_cast<size_t>(maxTextLines)) shown = static_cast<size_t>(maxTextLines);
  for (size_t i = 0; i < shown; ++i) std::printf("%s%s\n", indent, lines[i].c_str());
  size_t rest = lines.size() - shown;
  if (rest) std::printf("%s... %zu more line%s\n", indent, rest, rest == 1 ? "" : "s");
}

// ---- Reading files without ever creating one ----------------------------

// Paths as a Linux sysop types them: the program joins with backslashes.
std::string shownPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  path.erase(std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; }), path.end());
  return path;
}

class ReadOnlyFile {
 public:
  // On failure, error() says why in words for the sysop.
  explicit ReadOnlyFile(const std::string& path) : path_(shownPath(path)) {
    platform::HostPath host = platform::resolveDosPath(path);
    if (!host.exists) {
      missing_ = true;
      error_ = "not found";
      return;
    }
    platform::OpenStatus status;
    stream_ = openShared(path, "r+b", ShareMode::DenyNone, &status);
    if (!stream_)
      error_ = status == platform::OpenStatus::Busy ? "in use by another program, try again later"
                                                    : "cannot be opened for reading and update";
  }
  ~ReadOnlyFile() { closeStream(stream_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool isOpen() const { return stream_ != nullptr; }
  bool missing() const { return missing_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }  // for messages
  int64_t length() const { return stream_ ? fileLength(stream_) : 0; }

  // Up to count bytes from offset; the bytes delivered.
  size_t readAt(int64_t offset, void* buffer, size_t count) {
    if (!stream_ || !stream_->seek(offset, platform::SeekFrom::Start)) return 0;
    return lockedRead(buffer, 1, count, stream_);
  }
  template <class Record>
  bool readRecord(int64_t number, Record& record) {
    return readAt((number - 1) * Record::size, record.bytes.data(), record.bytes.size()) == record.bytes.size();
  }

 private:
  std::string path_;
  std::string error_;
  bool missing_ = false;
  Stream* stream_ = nullptr;
};

bool reportUnopened(const ReadOnlyFile& file) {
  if (file.isOpen()) return false;
  std::fprintf(stderr, "inspect: %s: %s\n", file.path().c_str(), file.error().c_str());
  return true;
}

// ---- inspect msg -----------------------------------------------------------

std::string attributeText(uint16_t attribute) {
  char text[96];
  std::snprintf(text, sizeof text, "0x%04X", attribute);
  std::string out = text;
  struct Name {
    uint16_t bit;
    const char* name;
  };
  static const Name names[] = {{attributePrivate, "Private"},
                               {attributeCrash, "Crash"},
                               {attributeKillSent, "KillSent"},
                               {attributeLocal, "Local"}};
  uint16_t known = 0;
  for (const Name& name : names) {
    known |= name.bit;
    if (attribute & name.bit) out += std::string(" ") + name.name;
  }
  if (attribute & ~known) {
    std::snprintf(text, sizeof text, " +0x%04X", static_cast<unsigned>(attribute & ~known));
    out += text;
  }
  return out;
}

// FidoNet numbers are unsigned 16-bit on the wire.
std::string storedAddress(int16_t zone, int16_t net, int16_t node, int16_t point) {
  char text[48];
  std::snprintf(text, sizeof text, "%u:%u/%u.%u", static_cast<uint16_t>(zone), static_cast<uint16_t>(net),
                static_cast<uint16_t>(node), static_cast<uint16_t>(point));
  return text;
}

bool inspectStoredMessage(const std::string& path) {
  ReadOnlyFile file(path);
  if (reportUnopened(file)) return false;
  int64_t length = file.length();
  StoredMsgHeader header;
  if (length < static_cast<int64_t>(header.bytes.size()) || !file.readRecord(1, header)) {
    std::fprintf(stderr, "inspect: %s: %lld bytes, too short for a stored message header (190 bytes)\n",
                 path.c_str(), static_cast<long long>(length));
    return false;
  }
  size_t textBytes = static_cast<size_t>(std::min<int64_t>(length - StoredMsgHeader::size, largestText));
  std::string text(textBytes, '\0');
  text.resize(file.readAt(StoredMsgHeader::size, text.data(), textBytes));
  size_t nul = text.find('\0');
  bool terminated = nul != std::string::npos;
  size_t afterNul = terminated ? text.size() - nul - 1 : 0;
  if (terminated) text.resize(nul);

  using H = StoredMsgHeader;
  std::printf("== %s (%lld bytes)\n", path.c_str(), static_cast<long long>(length));
  std::printf("From:      %s\n", visible(header.fromUserName()).c_str());
  std::printf("To:        %s\n", visible(header.toUserName()).c_str());
  std::printf("Subject:   %s\n", visible(header.subject()).c_str());
  std::printf("DateTime:  %s\n", visible(header.loadText(H::dateTimeOffset, H::dateTimeWidth)).c_str());
  std::printf("Orig:      %s\n",
              storedAddress(header.origZone(), header.origNet(), header.origNode(), header.origPoint()).c_str());
  std::printf("Dest:      %s\n",
              storedAddress(header.destZone(), header.destNet(), header.destNode(), header.destPoint()).c_str());
  std::printf("Attribute: %s\n", attributeText(static_cast<uint16_t>(header.attribute())).c_str());
  std::string note = !terminated ? ", not ended by a NUL"
                     : afterNul   ? ", then " + std::to_string(afterNul) + " bytes after its NUL"
                                  : "";
  std::printf("Text:      %zu bytes%s\n", text.size(), note.c_str());
  printText(text, "  ");
  std::printf("\n");
  return true;
}

// ---- inspect conf ----------------------------------------------------------

std::string velmorAddress(int16_t zone, int16_t net, int16_t node, int16_t point) {
  char text[48];
  std::snprintf(text, sizeof text, "%d:%d/%d.%d", zone, net, node, point);
  return text;
}

std::string statusText(const MessageHeaderRecord& header) {
  using M = MessageHeaderRecord;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", header.bytes[M::statusBitsOffset]);
  std::string out = hex;
  if (header.statusBit(M::networkBit)) out += " network";
  if (header.statusBit(M::privateBit)) out += " private";
  if (header.statusBit(M::noExportBit)) out += " no-export";
  if (header.statusBit(M::crashBit)) out += " crash";
  return out;
}

void printMessage(const MessageHeaderRecord& header, bool netmail, ReadOnlyFile& texts) {
  std::printf("#%d  from %s  to %s\n", header.msgNumber(), visible(header.fromName()).c_str(),
              visible(header.toName()).c_str());
  std::printf("    subject: %s\n", visible(header.subjectText()).c_str());
  std::printf("    date: %s   status: %s\n", visible(header.dateText()).c_str(), statusText(header).c_str());
  if (netmail)
    std::printf("    from %s to %s\n",
                velmorAddress(header.fromZone(), header.fromNet(), header.fromNode(), header.fromPoint()).c_str(),
                velmorAddress(header.toZone(), header.toNet(), header.toNode(), header.toPoint()).c_str());
  int32_t offset = header.textOffset(), length = header.textLength();
  if (!texts.isOpen()) {
    std::printf("    text: %d bytes at %d (text file %s)\n", length, offset, texts.error().c_str());
    return;
  }
  if (offset < 0 || length < 0 || static_cast<int64_t>(offset) + length > texts.length()) {
    std::printf("    text: %d bytes at %d lies outside the text file (%lld bytes)\n", length, offset,
                static_cast<long long>(texts.length()));
    return;
  }
  std::string text(std::min<size_t>(static_cast<size_t>(length), largestText), '\0');
  text.resize(texts.readAt(offset, text.data(), text.size()));
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  std::printf("    text: %zu bytes%s\n", text.size(), nul == std::string::npos ? ", not ended by a NUL" : "");
  printText(text, "      ");
}

bool parseConferenceNumber(const char* text, int& number) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 32767) return false;
  number = static_cast<int>(value);
  return true;
}

bool inspectConference(const std::string& mainDirectory, int number) {
  ReadOnlyFile conferences(buildDataPath(mainDirectory, "MWORK\\MCONF.DAT"));
  if (!conferences.isOpen()) {
    std::fprintf(stderr, "inspect: %s: %s (is %s the Velmor main directory?)\n", conferences.path().c_str(),
                 conferences.error().c_str(), mainDirectory.c_str());
    return false;
  }
  int64_t count = conferences.length() / ConferenceRecord::size;
  ConferenceRecord conference;
  if (number > count || !conferences.readRecord(number, conference)) {
    std::fprintf(stderr, "inspect: no conference %d: %s holds %lld\n", number, conferences.path().c_str(),
                 static_cast<long long>(count));
    return false;
  }
  uint8_t flags = conference.bytes[ConferenceRecord::confFlagsOffset];
  std::printf("Conference %d of %lld: %s\n", number, static_cast<long long>(count),
              visible(conference.confName()).c_str());
  std::printf("highestMsgNumber: %d\n", conference.highestMsgNumber());
  std::printf("flags: 0x%02X%s%s\n", flags, conference.networkFlag() ? " network" : "",
              conference.netmailFlag() ? " netmail" : "");

  ReadOnlyFile headers(buildDataPath(mainDirectory, headerFileName(number)));
  if (!headers.isOpen()) {
    if (headers.missing()) {
      std::printf("no messages (%s does not exist)\n", headers.path().c_str());
      return true;
    }
    return !reportUnopened(headers);
  }
  ReadOnlyFile texts(buildDataPath(mainDirectory, messageTextFileName(number)));
  int64_t records = headers.length() / MessageHeaderRecord::size;
  std::printf("%lld message%s in %s\n\n", static_cast<long long>(records), records == 1 ? "" : "s",
              headers.path().c_str());
  MessageHeaderRecord header;
  for (int64_t k = 1; k <= records; ++k) {
    if (!headers.readRecord(k, header)) {
      std::fprintf(stderr, "inspect: %s: record %lld cannot be read\n", headers.path().c_str(),
                   static_cast<long long>(k));
      return false;
    }
    printMessage(header, conference.netmailFlag() != 0, texts);
    std::printf("\n");
  }
  return true;
}

// ---- inspect echo ----------------------------------------------------------

bool inspectEcho(const std::string& directory) {
  std::string pattern = directory + "\\*.MSG";
  if (platform::resolveDosPattern(pattern).directoryMissing) {
    std::fprintf(stderr, "inspect: %s: no such directory\n", shownPath(directory).c_str());
    return false;
  }
  std::vector<std::string> names = platform::os().findFiles(pattern);
  std::printf("%-10s %-24s %-24s %s\n", "File", "From", "To", "Subject");
  for (const std::string& name : names) {
    ReadOnlyFile file(directory + "\\" + name);
    StoredMsgHeader header;
    if (!file.isOpen()) {
      std::printf("%-10s (%s)\n", name.c_str(), file.error().c_str());
    } else if (!file.readRecord(1, header)) {
      std::printf("%-10s (%lld bytes: too short for a header)\n", name.c_str(),
                  static_cast<long long>(file.length()));
    } else {
      std::printf("%-10s %-24s %-24s %s\n", name.c_str(),
                  visible(header.fromUserName()).c_str(),
                  visible(header.toUserName()).c_str(),
                  visible(header.subject()).c_str());
    }
  }
  std::printf("%zu stored message%s in %s\n", names.size(), names.size() == 1 ? "" : "s",
              shownPath(directory).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--lines=", 0) == 0) {
      char* end = nullptr;
      long lines = std::strtol(arg.c_str() + 8, &end, 10);
      if (end == arg.c_str() + 8 || *end != '\0' || lines < 0) return usage();
      maxTextLines = static_cast<int>(std::min(lines, 1000000L));
    } else {
      args.push_back(arg);
    }
  }
  if (args.empty()) return usage();
  // A file held by another program is waited for a few seconds, not the
  // full minute of a run: a sysop is waiting at the keyboard.
  retryPolicy() = RetryPolicy{5, 500};
  detectFileSharing();

  const std::string& command = args[0];
  if (command == "msg" && args.size() >= 2) {
    bool allShown = true;
    for (size_t i = 1; i < args.size(); ++i) allShown = inspectStoredMessage(args[i]) && allShown;
    return allShown ? 0 : 1;
  }
  if (command == "conf" && args.size() == 3) {
    int number = 0;
    if (!parseConferenceNumber(args[2].c_str(), number)) {
      std::fprintf(stderr, "inspect: %s is not a conference number (1 to 32767)\n", args[2].c_str());
      return 2;
    }
    return inspectConference(args[1], number) ? 0 : 1;
  }
  if (command == "echo" && args.size() == 2) return inspectEcho(args[1]) ? 0 : 1;
  return usage();
}
