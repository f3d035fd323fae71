// inspect: shows a sysop, readably, what Harlow reads and writes.
//
//   inspect [--lines=N] msg <file.msg>...       stored messages: header and text
//   inspect [--lines=N] conf <velmor dir> <n>   a Velmor conference and its messages
//   inspect echo <dir>                          the stored messages of an echo directory
//   inspect hgh <harlow dir>                    HARLOW.HGH beside the Velmor conferences
//   inspect ring <file.crc>                     a duplicate ring: next slot, newest values
//
// Every line it prints fits in 80 columns: longer ones go on over further
// lines, indented, so nothing is cut off in a terminal or a mail.
//
// It only reads. Files are opened as Harlow opens them (for update, sharing
// deny-none, every read under a region lock), so it can look at a BBS that
// is in use; and since an update open of a missing file would create it,
// every file is checked for first and a missing one is reported, never made.
// Control bytes are shown visibly: SOH as ^A, other control bytes as ^X,
// DEL and bytes above 127 as \xNN; CR LF and CR end a line.
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/harlow_version.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_paths.h"
#include "config/run_config.h"
#include "fidomsg/dupe_ring.h"
#include "base/fatal_error.h"
#include "tool_fatal_handler.h"
#include "bbsdata/velmor_records.h"
#include "fidomsg/stored_message.h"
#include "platform/dos_path.h"
#include "sharedio/shared_io.h"

namespace {

// Texts are shown up to this many bytes; Velmor and the import keep less.
constexpr size_t largestText = 1 << 20;

// Set once by main from --lines=N and read by printText. It limits the lines printed per message
// text, not the bytes read from the file.
int maxTextLines = 0;  // 0: every line

// ---- Output within 80 columns --------------------------------------------

constexpr size_t screenWidth = 80;

// Writes the text line by line; a line wider than the screen is broken at
// the last blank before the edge (or at the edge) and goes on, indented two
// further than it started.
void writeWrapped(FILE* stream, const std::string& text) {
  // The text is taken one newline-ended line at a time. Each call starts counting at column 0, so
  // a caller should pass whole lines: two calls that share one screen line would be measured
  // separately.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Remembers whether this line had its own newline, so that a text without a final newline is
    // written without one.
    bool ended = end != std::string::npos;
    std::string line = text.substr(start, (ended ? end : text.size()) - start);
    start = ended ? end + 1 : text.size();
    // A line that starts with 4 blanks goes on at 6. The cap of 40 holds the indent to 42 at most,
    // which leaves 38 columns or more for text on each continuation line.
    size_t leading = std::min<size_t>(line.find_first_not_of(' '), 40);
    std::string indent(leading == std::string::npos ? 2 : leading + 2, ' ');
    while (line.size() > screenWidth) {
      // The search starts at index 80, one past the last column, because a blank right there means
      // the first 80 characters fit exactly.
      size_t cut = line.rfind(' ', screenWidth);
      // A blank inside the indent is no use as a break: the rest would get the same indent again
      // and the line would not get shorter. Cutting at 80 instead moves the loop on. A word of 100
      // characters gives one line of 80 and then 2 blanks and the last 20.
      if (cut == std::string::npos || cut <= indent.size()) cut = screenWidth;
      std::fprintf(stream, "%s\n", line.substr(0, cut).c_str());
      // The blanks at the break are dropped, so the continuation starts with a word directly after
      // the indent.
      size_t rest = line.find_first_not_of(' ', cut);
      line = rest == std::string::npos ? std::string() : indent + line.substr(rest);
    }
    if (ended || !line.empty()) std::fprintf(stream, "%s%s", line.c_str(), ended ? "\n" : "");
  }
}

// Formats into a string of the exact size and passes it to writeWrapped. The first vsnprintf only
// measures, and it uses up the argument list it is given, hence the copy for it and the original
// for the second pass. An empty result or a formatting error prints nothing.
void vwrite(FILE* stream, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return;
  // One byte more than the length, because vsnprintf also writes a closing NUL; the resize
  // afterwards takes that byte off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  writeWrapped(stream, text);
}

// The results go through here to standard output, with printf formats checked at compile time.
// Text that comes from a file or an argument must be passed as an argument, not as the format,
// since a % in it would be read as a conversion.
__attribute__((format(printf, 1, 2))) void out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vwrite(stdout, format, args);
  va_end(args);
}

// The same as out for complaints, on standard error, so redirected results stay free of them.
__attribute__((format(printf, 1, 2))) void err(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vwrite(stderr, format, args);
  va_end(args);
}

constexpr char usageLine[] = "usage: inspect [--lines=N] msg|conf|echo|hgh|ring ... (inspect --help)\n";

// Returns 2, which main hands on as the exit code for a wrong command line; a command that was
// understood but failed gives 1.
int usage() {
  err("%s", usageLine);
  return 2;
}

// The whole text is one format string, so a literal percent sign added to it would have to be
// doubled. Lines wider than 80 columns would be wrapped by out.
int help() {
  out("inspect (Harlow v%s): shows what lies in Harlow's files, read-only.\n"
      "\n"
      "usage: inspect [--lines=N] msg <file.msg>...\n"
      "       inspect [--lines=N] conf <velmor main directory> <conference number>\n"
      "       inspect echo <echo directory>\n"
      "       inspect hgh <harlow directory>\n"
      "       inspect ring <file.crc>\n"
      "\n"
      "msg   the header fields and the text of stored messages\n"
      "conf  a Velmor conference: name, highest message number, flags, messages\n"
      "echo  one line per stored message: file, from, to, subject\n"
      "hgh   HARLOW.HGH's pointer of each conference beside its highest message\n"
      "      number (read from VELMOR= of the directory's HARLOW.CFG)\n"
      "ring  a duplicate ring: next slot, slots in use, the newest values\n"
      "--lines=N shows at most N lines of each message text.\n",
      harlowVersion);
  return 0;
}

// ---- Showing bytes -------------------------------------------------------

void appendVisible(std::string& out, unsigned char c) {
  char escaped[8];
  // Adding '@' (0x40) turns a control byte into its caret letter: 0x01 becomes ^A, 0x0D becomes ^M
  // and 0x00 becomes ^@.
  if (c < 0x20) {
    out += '^';
    out += static_cast<char>(c + '@');
  } else if (c >= 0x7F) {
    // Four characters and a NUL, as in \xE4, fit the buffer of 8. The argument must be unsigned: a
    // negative char would print as eight hex digits.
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
  // True while the current line has characters but no line end yet. It keeps a text that ends in
  // CR from gaining an empty last line: "a\r" gives one line, "a\rb" gives two.
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      // Steps over the LF of a CR LF pair so that it does not open the next line. An LF without a
      // CR before it is no line end here and shows as ^J.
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

// Prints the lines of a text with the given indent and says how many were held back. With
// --lines=10 a text of 12 lines prints 10 and then "... 2 more lines".
void printText(std::string_view text, const char* indent) {
  std::vector<std::string> lines = visibleLines(text);
  size_t shown = lines.size();
  if (maxTextLines > 0 && shown > static_cast<size_t>(maxTextLines)) shown = static_cast<size_t>(maxTextLines);
  for (size_t i = 0; i < shown; ++i) out("%s%s\n", indent, lines[i].c_str());
  size_t rest = lines.size() - shown;
  if (rest) out("%s... %zu more line%s\n", indent, rest, rest == 1 ? "" : "s");
}

// ---- Reading files without ever creating one ----------------------------

// Paths as a Linux sysop types them: the program joins with backslashes.
std::string shownPath(std::string path) {
  // For display only; files are opened by the path as it was given. After the backslashes are
  // turned, each run of slashes shrinks to one, so BBS/\MWORK shows as BBS/MWORK.
  std::replace(path.begin(), path.end(), '\\', '/');
  path.erase(std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; }), path.end());
  return path;
}

// One file held open for reading, with the reason in words when it could not be opened. The
// constructor does not report failure by itself: callers test isOpen, or call reportUnopened to
// print the reason. Reads on an unopened file deliver 0 bytes and its length is 0.
class ReadOnlyFile {
 public:
  // On failure, error() says why in words for the sysop.
  explicit ReadOnlyFile(const std::string& path) : path_(shownPath(path)) {
    // The existence check has to come before openShared, and it sets missing_ so that callers can
    // tell an absent file from one that is busy or refused.
    platform::HostPath host = platform::DosPathResolver().resolve(path);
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
  bool isOpen() const { return stream_ != nullptr; }
  bool missing() const { return missing_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }  // for messages
  int64_t length() const { return stream_ ? fileLength(stream_.get()) : 0; }

  // Up to count bytes from offset; the bytes delivered.
  size_t readAt(int64_t offset, void* buffer, size_t count) {
    // The element size of 1 makes the result a count of bytes, so a read past the end gives a
    // short count. A failed seek counts as nothing read.
    if (!stream_ || !stream_->seek(offset, platform::SeekFrom::Start)) return 0;
    return lockedRead(buffer, 1, count, stream_.get());
  }
  // Reads a fixed-size record by its number, which starts at 1: record 3 begins at twice the
  // record size. It is true only when the whole record arrived; after false the record may be
  // partly filled and should not be used.
  template <class Record>
  bool readRecord(int64_t number, Record& record) {
    return readAt((number - 1) * Record::size, record.bytes.data(), record.bytes.size()) == record.bytes.size();
  }

 private:
  std::string path_;
  std::string error_;
  // Set only when the path did not resolve to an existing file. A busy file leaves it false and
  // differs in error_ alone.
  bool missing_ = false;
  StreamHandle stream_;
};

// True means the file is not open and the complaint is already printed, so the caller only has to
// return its failure.
bool reportUnopened(const ReadOnlyFile& file) {
  if (file.isOpen()) return false;
  err("inspect: %s: %s\n", file.path().c_str(), file.error().c_str());
  return true;
}

// ---- inspect msg -----------------------------------------------------------

std::string attributeText(uint16_t attribute) {
  // Gives the word in hex, then the names of its set bits, then set bits without a name as one hex
  // remainder. 0x0404 gives "0x0404 Received +0x0400".
  char text[96];
  std::snprintf(text, sizeof text, "0x%04X", attribute);
  std::string out = text;
  struct Name {
    uint16_t bit;
    const char* name;
  };
  // The bits of the stored-message attribute word as FidoNet names them;
  // 0x0400 is unused.
  static const Name names[] = {{attributePrivate, "Private"},   {attributeCrash, "Crash"},
                               {0x0004, "Received"},            {0x0008, "Sent"},
                               {0x0010, "FileAttached"},        {0x0020, "InTransit"},
                               {0x0040, "Orphan"},              {attributeKillSent, "KillSent"},
                               {attributeLocal, "Local"},       {0x0200, "Hold"},
                               {0x0800, "FileRequest"},         {0x1000, "ReturnReceiptRequest"},
                               {0x2000, "IsReturnReceipt"},     {0x4000, "AuditRequest"},
                               {0x8000, "FileUpdateRequest"}};
  // Collects every bit that has a table entry, set or not, so the remainder below follows the
  // table by itself when an entry is added.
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
  // The fields are signed in the record, and the casts undo that: a stored -1 prints as 65535.
  // Without them it would be widened to a 32-bit value and print as 4294967295.
  char text[48];
  std::snprintf(text, sizeof text, "%u:%u/%u.%u", static_cast<uint16_t>(zone), static_cast<uint16_t>(net),
                static_cast<uint16_t>(node), static_cast<uint16_t>(point));
  return text;
}

// Why a header cannot be a stored message's, or "" when it can be: its
// names, subject and date are text up to their NUL, so a control byte there
// means another kind of file (a configuration, a ring, a packet).
std::string notAStoredMessage(const StoredMsgHeader& header) {
  using H = StoredMsgHeader;
  struct Field {
    const char* name;
    std::string text;
  };
  const Field fields[] = {{"From", header.fromUserName()},
                          {"To", header.toUserName()},
                          {"Subject", header.subject()},
                          {"DateTime", header.loadText(H::dateTimeOffset, H::dateTimeWidth)}};
  // The fields are tested in the order of the table and the first control byte found decides the
  // answer. Bytes from 0x7F up are accepted, since names and subjects may hold characters beyond
  // ASCII.
  for (const Field& field : fields) {
    auto control = std::find_if(field.text.begin(), field.text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (control != field.text.end()) {
      char why[96];
      std::snprintf(why, sizeof why, "control byte 0x%02X in its %s field", static_cast<unsigned char>(*control),
                    field.name);
      return why;
    }
  }
  return "";
}

// Prints one stored message, or complains and returns false when the file cannot be opened, is
// shorter than a header or has a header that is not text. All checks come before the first line of
// output, so a refused file leaves nothing on standard output.
bool inspectStoredMessage(const std::string& path) {
  ReadOnlyFile file(path);
  if (reportUnopened(file)) return false;
  int64_t length = file.length();
  StoredMsgHeader header;
  if (length < static_cast<int64_t>(header.bytes.size()) || !file.readRecord(1, header)) {
    err("inspect: %s: %lld bytes, too short for a stored message header (190 bytes)\n",
                 path.c_str(), static_cast<long long>(length));
    return false;
  }
  // The text is whatever follows the header, up to largestText. The subtraction cannot go negative
  // because the length was checked against the header size above.
  size_t textBytes = static_cast<size_t>(std::min<int64_t>(length - StoredMsgHeader::size, largestText));
  std::string text(textBytes, '\0');
  // Shrinks the buffer to the bytes delivered, so that a short read does not leave the zero bytes
  // of the fresh string looking like the NUL that ends the text.
  text.resize(file.readAt(StoredMsgHeader::size, text.data(), textBytes));
  size_t nul = text.find('\0');
  bool terminated = nul != std::string::npos;
  // With 110 bytes after the header and the NUL at index 100, the text is 100 bytes and 9 follow
  // the NUL. This must be counted before the text is cut at the NUL.
  size_t afterNul = terminated ? text.size() - nul - 1 : 0;
  if (terminated) text.resize(nul);

  // The strings come from outside and this check lets bytes above 0x7E through, so the fields
  // still go through visible when they are printed.
  if (std::string why = notAStoredMessage(header); !why.empty()) {
    err("inspect: %s: not a stored message (%s)\n", path.c_str(), why.c_str());
    return false;
  }
  using H = StoredMsgHeader;
  out("== %s (%lld bytes)\n", path.c_str(), static_cast<long long>(length));
  out("From:      %s\n", visible(header.fromUserName()).c_str());
  out("To:        %s\n", visible(header.toUserName()).c_str());
  out("Subject:   %s\n", visible(header.subject()).c_str());
  out("DateTime:  %s\n", visible(header.loadText(H::dateTimeOffset, H::dateTimeWidth)).c_str());
  out("Orig:      %s\n",
              storedAddress(header.origZone(), header.origNet(), header.origNode(), header.origPoint()).c_str());
  out("Dest:      %s\n",
              storedAddress(header.destZone(), header.destNet(), header.destNode(), header.destPoint()).c_str());
  out("Attribute: %s\n", attributeText(static_cast<uint16_t>(header.attribute())).c_str());
  std::string note = !terminated ? ", not ended by a NUL"
                     : afterNul   ? ", then " + std::to_string(afterNul) + " bytes after its NUL"
                                  : "";
  out("Text:      %zu bytes%s\n", text.size(), note.c_str());
  printText(text, "  ");
  out("\n");
  return true;
}

// ---- inspect conf ----------------------------------------------------------

std::string velmorAddress(int16_t zone, int16_t net, int16_t node, int16_t point) {
  // Printed signed, unlike storedAddress: a field of -1 shows as -1 here.
  char text[48];
  std::snprintf(text, sizeof text, "%d:%d/%d.%d", zone, net, node, point);
  return text;
}

// The raw status byte comes first, so bits that have no name below can still be seen in the hex
// value.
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

// Prints one message of a conference. The text file is opened once by inspectConference and shared
// by its messages; when it is not open, the header lines are still shown with the place where the
// text would be. The network addresses appear only for a netmail conference.
void printMessage(const MessageHeaderRecord& header, bool netmail, ReadOnlyFile& texts) {
  out("#%d  from %s  to %s\n", header.msgNumber(), visible(header.fromName()).c_str(),
              visible(header.toName()).c_str());
  out("    subject: %s\n", visible(header.subjectText()).c_str());
  out("    date: %s   status: %s\n", visible(header.dateText()).c_str(), statusText(header).c_str());
  if (netmail)
    out("    from %s to %s\n",
                velmorAddress(header.fromZone(), header.fromNet(), header.fromNode(), header.fromPoint()).c_str(),
                velmorAddress(header.toZone(), header.toNet(), header.toNode(), header.toPoint()).c_str());
  int32_t offset = header.textOffset(), length = header.textLength();
  if (!texts.isOpen()) {
    out("    text: %d bytes at %d (text file %s)\n", length, offset, texts.error().c_str());
    return;
  }
  // Offset and length come from the record and must be checked before they size a buffer or place
  // a read. The sum is made in 64 bits: an offset of 2000000000 and a length of 500000000 would
  // overflow 32.
  if (offset < 0 || length < 0 || static_cast<int64_t>(offset) + length > texts.length()) {
    out("    text: %d bytes at %d lies outside the text file (%lld bytes)\n", length, offset,
                static_cast<long long>(texts.length()));
    return;
  }
  std::string text(std::min<size_t>(static_cast<size_t>(length), largestText), '\0');
  // Cut first to what was delivered and then at the first NUL, so the byte count printed is that
  // of the text itself and not the length in the header.
  text.resize(texts.readAt(offset, text.data(), text.size()));
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  out("    text: %zu bytes%s\n", text.size(), nul == std::string::npos ? ", not ended by a NUL" : "");
  printText(text, "      ");
}

// Accepts a decimal number from 1 to 32767 with nothing behind it; "12x" and an empty text are
// refused. A value too large for long is clamped by strtol and then fails the range test. On
// failure number keeps its old value.
bool parseConferenceNumber(const char* text, int& number) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 32767) return false;
  number = static_cast<int>(value);
  return true;
}

// Follows a conference from its record in MCONF.DAT to its header file and from there to the
// texts. It returns false when the conference or one of its message headers cannot be read; a text
// file that cannot be opened is only noted with each message.
bool inspectConference(const std::string& mainDirectory, int number) {
  ReadOnlyFile conferences(buildDataPath(mainDirectory, "MWORK\\MCONF.DAT"));
  if (!conferences.isOpen()) {
    err("inspect: %s: %s (is %s the Velmor main directory?)\n", conferences.path().c_str(),
                 conferences.error().c_str(), mainDirectory.c_str());
    return false;
  }
  // A conference's number is its position in the file. The division drops an incomplete record at
  // the end, so it is not counted as a conference.
  int64_t count = conferences.length() / ConferenceRecord::size;
  ConferenceRecord conference;
  if (number > count || !conferences.readRecord(number, conference)) {
    err("inspect: no conference %d: %s holds %lld\n", number, conferences.path().c_str(),
                 static_cast<long long>(count));
    return false;
  }
  uint8_t flags = conference.bytes[ConferenceRecord::confFlagsOffset];
  out("Conference %d of %lld: %s\n", number, static_cast<long long>(count),
              visible(conference.confName()).c_str());
  out("highestMsgNumber: %d\n", conference.highestMsgNumber());
  out("flags: 0x%02X%s%s\n", flags, conference.networkFlag() ? " network" : "",
              conference.netmailFlag() ? " netmail" : "");

  ReadOnlyFile headers(buildDataPath(mainDirectory, headerFileName(number)));
  if (!headers.isOpen()) {
    // An absent header file means a conference without messages, which is a good result. If the
    // file exists but cannot be opened, the line after this block prints the reason and returns
    // false.
    if (headers.missing()) {
      out("no messages (%s does not exist)\n", headers.path().c_str());
      return true;
    }
    return !reportUnopened(headers);
  }
  ReadOnlyFile texts(buildDataPath(mainDirectory, messageTextFileName(number)));
  int64_t records = headers.length() / MessageHeaderRecord::size;
  out("%lld message%s in %s\n\n", static_cast<long long>(records), records == 1 ? "" : "s",
              headers.path().c_str());
  MessageHeaderRecord header;
  for (int64_t k = 1; k <= records; ++k) {
    if (!headers.readRecord(k, header)) {
      err("inspect: %s: record %lld cannot be read\n", headers.path().c_str(),
                   static_cast<long long>(k));
      return false;
    }
    printMessage(header, conference.netmailFlag() != 0, texts);
    out("\n");
  }
  return true;
}

// ---- inspect echo ----------------------------------------------------------

bool inspectEcho(const std::string& directory) {
  // findFiles alone would give no names for a missing directory as well as for an empty one, so
  // the directory is tested first. An empty directory is a success with 0 messages.
  std::string pattern = directory + "\\*.MSG";
  if (platform::DosPathResolver().resolvePattern(pattern).directoryMissing) {
    err("inspect: %s: no such directory\n", shownPath(directory).c_str());
    return false;
  }
  std::vector<std::string> names = platform::os().findFiles(pattern);
  // 10 + 20 + 20 + 27 columns and three blanks: the table fits in 80.
  auto cut = [](const std::string& text, size_t width) { return text.size() > width ? text.substr(0, width) : text; };
  out("%-10s %-20s %-20s %s\n", "File", "From", "To", "Subject");
  for (const std::string& name : names) {
    // A file that cannot be opened or is too short gets a line of its own in the table, and the
    // listing goes on. Such files do not change the result of the command.
    ReadOnlyFile file(directory + "\\" + name);
    StoredMsgHeader header;
    if (!file.isOpen()) {
      out("%-10s (%s)\n", name.c_str(), file.error().c_str());
    } else if (!file.readRecord(1, header)) {
      out("%-10s (%lld bytes: too short for a header)\n", name.c_str(),
                  static_cast<long long>(file.length()));
    } else {
      // The fields are made visible before they are cut, because one byte can become four
      // characters; cutting first could push the columns out of line.
      out("%-10s %-20s %-20s %s\n", cut(name, 10).c_str(), cut(visible(header.fromUserName()), 20).c_str(),
          cut(visible(header.toUserName()), 20).c_str(), cut(visible(header.subject()), 27).c_str());
    }
  }
  out("%zu stored message%s in %s\n", names.size(), names.size() == 1 ? "" : "s",
              shownPath(directory).c_str());
  return true;
}

// ---- inspect hgh -----------------------------------------------------------

// HARLOW.CFG is read as the run reads it, from inside the Harlow directory,
// so that a relative VELMOR= means what it means to the run.
bool inspectHighPointers(const std::string& harlowDirectory) {
  // This moves the whole process into the directory, so each relative path from here on is looked
  // up there, including those inside the configuration. Messages therefore name harlowDirectory
  // explicitly.
  if (chdir(harlowDirectory.c_str()) != 0) {
    err("inspect: %s: no such directory\n", harlowDirectory.c_str());
    return false;
  }
  ReadOnlyFile pointers("HARLOW.HGH");
  if (!pointers.isOpen()) {
    err("inspect: %s: %s%s\n", shownPath(harlowDirectory + "/HARLOW.HGH").c_str(), pointers.error().c_str(),
        pointers.missing() ? " (a first run creates it)" : "");
    return false;
  }
  // Each entry is 4 bytes, and entry k, counted from 0, belongs to conference k + 1. A remainder
  // of 1 to 3 bytes is left out here and mentioned under the heading line.
  int64_t entries = pointers.length() / 4;
  std::vector<int32_t> values;
  for (int64_t k = 0; k < entries; ++k) {
    uint8_t bytes[4] = {};
    if (pointers.readAt(k * 4, bytes, 4) != 4) break;
    // Lowest byte first: 10 27 00 00 in hex is 10000. The top byte is made unsigned before its
    // shift, because shifting a set high bit into the sign of an int is not portable.
    values.push_back(static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24));
  }
  // Tested by hand before loadConfiguration, so that a wrong directory gets a hint of its own.
  if (!platform::DosPathResolver().resolve("HARLOW.CFG").exists) {
    err("inspect: %s/HARLOW.CFG: not found (is it the Harlow directory?)\n", harlowDirectory.c_str());
    return false;
  }
  setToolName("inspect");
  // The tool name and the hook must be in place before loadConfiguration, so that a fatal error
  // met while it runs is handled by toolFatalHandler.
  FatalErrorHook = toolFatalHandler;
  const RunConfig config = loadConfiguration();
  ReadOnlyFile conferences(velmorDataPath(config.mainDirectory, "MWORK\\MCONF.DAT"));
  if (reportUnopened(conferences)) return false;
  int64_t count = conferences.length() / ConferenceRecord::size;
  out("HARLOW.HGH: %lld entr%s; %s: %lld conference%s\n", static_cast<long long>(entries), entries == 1 ? "y" : "ies",
      conferences.path().c_str(), static_cast<long long>(count), count == 1 ? "" : "s");
  if (pointers.length() % 4 != 0) out("(and %lld bytes of a partial entry)\n", static_cast<long long>(pointers.length() % 4));
  out("%5s %11s %11s %-6s %s\n", "Conf", "HARLOW.HGH", "highest", "link", "name");
  // Runs to the longer of the two lists, so a surplus on either side shows. With 5 pointers and 7
  // conferences, rows 6 and 7 have "-" as pointer; the other way round the name reads "(no
  // conference)".
  for (int64_t k = 1; k <= std::max<int64_t>(count, static_cast<int64_t>(values.size())); ++k) {
    std::string pointer = k <= static_cast<int64_t>(values.size()) ? std::to_string(values[static_cast<size_t>(k - 1)]) : "-";
    std::string highest = "-", name = "(no conference)";
    ConferenceRecord conference;
    if (k <= count && conferences.readRecord(k, conference)) {
      highest = std::to_string(conference.highestMsgNumber());
      name = visible(conference.confName());
    }
    std::string link;
    for (const AreaLink& area : config.links) {
      // When several links name the same conference the last one is shown, and an area with both
      // marks counts as ICONF. An empty link column means that the configuration has no link for
      // it.
      if (area.conference == k) link = area.viaFakeAddress ? "ICONF" : area.highAscii ? "HCONF" : "CONF";
    }
    out("%5lld %11s %11s %-6s %s\n", static_cast<long long>(k), pointer.c_str(), highest.c_str(), link.c_str(),
        name.substr(0, 40).c_str());
  }
  // Compares the values really read, not the entries computed from the file length, so a read that
  // broke off early also counts as a difference.
  if (static_cast<int64_t>(values.size()) != count)
    out("HARLOW.HGH does not hold one entry per conference: the next run calls reset.exe.\n");
  out("A pointer below the highest number: the next run looks at the messages above it.\n");
  return true;
}

// ---- inspect ring ----------------------------------------------------------

bool inspectRing(const std::string& path) {
  // The file is a 4-byte next slot followed by ringSlots values of 4 bytes, lowest byte first: 4 +
  // 4 * 5000 = 20004 bytes. The buffer starts as zeros, so slots beyond the end of a short file
  // look unused, and a longer file is read only up to ringFileSize.
  ReadOnlyFile file(path);
  if (reportUnopened(file)) return false;
  std::vector<uint8_t> bytes(ringFileSize, 0);
  size_t got = file.readAt(0, bytes.data(), bytes.size());
  // Does not check its offset, which must leave 4 bytes in the buffer. The last slot, 4999, begins
  // at 20000 and just fits.
  auto value = [&bytes](size_t offset) {
    return static_cast<uint32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16) |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
  };
  out("%s: %lld bytes%s\n", file.path().c_str(), static_cast<long long>(file.length()),
      file.length() == ringFileSize ? "" : " (a ring file holds 20004: read as far as it goes)");
  // Without a complete next slot there is no starting point for the listing. The size line has
  // already been printed, and this still counts as success.
  if (got < 4) return true;
  uint32_t next = value(0);
  int used = 0;
  for (int slot = 0; slot < ringSlots; ++slot) used += value(4 + 4 * static_cast<size_t>(slot)) != 0;
  out("next slot: %u%s\n", next, next < ringSlots ? "" : " (out of range: the run takes it modulo 5000)");
  out("slots in use (not 0): %d of %d\n", used, ringSlots);
  out("newest values, newest first (slot: CRC-32):\n");
  int shown = 0;
  for (int back = 1; back <= ringSlots && shown < 20; ++back) {
    // Walks backwards from the slot before next. With next 2 the order is 1, 0, 4999, 4998; a next
    // of 5003 starts at slot 2. Adding ringSlots before subtracting keeps the unsigned value from
    // going below zero, as back is at most ringSlots.
    int slot = static_cast<int>((next % ringSlots + ringSlots - static_cast<uint32_t>(back)) % ringSlots);
    uint32_t crc = value(4 + 4 * static_cast<size_t>(slot));
    // Zero stands for an unused slot and does not count towards the 20 values shown, so the walk
    // can go through the whole ring to find them.
    if (crc == 0) continue;
    out("  %4d: %08X\n", slot, crc);
    ++shown;
  }
  if (shown == 0) out("  (none)\n");
  return true;
}

}  // namespace

// Takes the --lines options out of the arguments, sets up file sharing and then runs a single
// command. The exit code is 0 when everything was shown, 1 when something could not be and 2 for a
// wrong command line. An unknown command or a wrong number of arguments matches none of the tests
// and ends in usage.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return help();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    out("inspect (Harlow v%s)\n", harlowVersion);
    return 0;
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // The option may stand anywhere, even after the command, and the last one given counts.
    if (arg.rfind("--lines=", 0) == 0) {
      char* end = nullptr;
      long lines = std::strtol(arg.c_str() + 8, &end, 10);
      // Refuses an empty value, trailing characters and negative numbers. 0 is accepted and means
      // every line; larger values are capped at 1000000 so that the long fits into an int.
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
    // The call stands on the left of && so that the remaining files are still shown after one has
    // failed; the other way round, the first failure would skip them.
    for (size_t i = 1; i < args.size(); ++i) allShown = inspectStoredMessage(args[i]) && allShown;
    return allShown ? 0 : 1;
  }
  if (command == "conf" && args.size() == 3) {
    int number = 0;
    // A number that cannot be a conference number is a mistake on the command line and gives 2. A
    // valid number that the file does not hold is found later by inspectConference and gives 1.
    if (!parseConferenceNumber(args[2].c_str(), number)) {
      err("inspect: %s is not a conference number (1 to 32767)\n", args[2].c_str());
      return 2;
    }
    return inspectConference(args[1], number) ? 0 : 1;
  }
  if (command == "echo" && args.size() == 2) return inspectEcho(args[1]) ? 0 : 1;
  if (command == "hgh" && args.size() == 2) return inspectHighPointers(args[1]) ? 0 : 1;
  if (command == "ring" && args.size() == 2) return inspectRing(args[1]) ? 0 : 1;
  return usage();
}
