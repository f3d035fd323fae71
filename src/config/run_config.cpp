#include "config/run_config.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal_error.h"
#include "config/text_routines.h"
#include "platform/process_info.h"
#include "sharedio/shared_io.h"
#include "sharedio/system_fault.h"

namespace {

enum class Key { Velmor, Address, FakeAddress, Aka, Tagline, Conf, HConf, IConf, LogFile, LogLevel, Msgid, Tzutc, Charset };

struct KeyName {
  char name[12];  // characters, not a pointer: the table lies in read-only data
  Key key;
};

// Tried in this order; the first that matches decides.
constexpr KeyName keyNames[] = {
    {"VELMOR", Key::Velmor}, {"ADDRESS", Key::Address}, {"FAKEADDRESS", Key::FakeAddress},
    {"AKA", Key::Aka},       {"TAGLINE", Key::Tagline}, {"CONF", Key::Conf},
    {"HCONF", Key::HConf},   {"ICONF", Key::IConf},  {"LOGFILE", Key::LogFile},
    {"MSGID", Key::Msgid},   {"TZUTC", Key::Tzutc},  {"CHARSET", Key::Charset},
    {"LOGLEVEL", Key::LogLevel},
};

// Everything one reading of the file keeps while it goes: the configuration
// it fills, the switches as written, the line it is at and the faults found.
struct Reader {
explicit Reader(RunConfig& config) : runConfig(config) {}
RunConfig& runConfig;

// The switches as last written; only the kept value is judged, like every
// other single-valued key.
struct SwitchTexts {
  std::string msgid, tzutc, charset;
  std::string logLevel = "1";
  bool msgidSeen = false, tzutcSeen = false, charsetSeen = false;
};
SwitchTexts switchTexts{};

// The line being read, for the notes on ignored lines.
int lineNumber = 0;

// The name before the "=" of a line that looks like a key line.
std::string keyWord(const char* line) {
  size_t length = std::strcspn(line, " =");
  return std::string(line, length);
}

// The faults found, in the order a run meets them. Reading goes on past a
// fault, so a check can list them all; only what comes after a fault is
// added, so the first is always the one a run ends with.
std::vector<std::string> faults;
bool tooManyLinks = false, tooManyAkas = false;

__attribute__((format(printf, 2, 3))) void fault(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  faults.emplace_back(text);
}

void noteIgnored(const char* line, const char* reason) {
  runConfig.ignoredLines.push_back({lineNumber, line, reason, keyWord(line)});
}

// A name of letters, digits or "_", then "=" or " =": what a key line looks
// like, whether or not the key is one of ours.
bool looksLikeKeyLine(const char* upper) {
  size_t length = 0;
  while ((upper[length] >= 'A' && upper[length] <= 'Z') || (upper[length] >= '0' && upper[length] <= '9') ||
         upper[length] == '_')
    ++length;
  if (length == 0) return false;
  return upper[length] == '=' || (upper[length] == ' ' && upper[length + 1] == '=');
}

// Where the value starts when the upper-case line begins with the key in one
// of its two forms, "KEY=" or "KEY =" (exactly one blank); 0 otherwise.
size_t valueOffset(const char* upper, const char* name) {
  size_t length = std::strlen(name);
  if (std::strncmp(upper, name, length) != 0) return 0;
  if (upper[length] == '=') return length + 1;
  if (upper[length] == ' ' && upper[length + 1] == '=') return length + 2;
  return 0;
}

void trimField(std::string& text) {
  size_t last = text.find_last_not_of(' ');
  if (last == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(' '));
}

// Conference number, comma, echo directory; lines without a comma or without
// a directory are passed over.
void addLink(const char* line, const char* value, Key key) {
  AreaLink link;
  link.conference = parseDecimal(value);
  const char* comma = std::strchr(value, ',');
  if (comma == nullptr) {
    noteIgnored(line, "no comma between conference and directory");
    return;
  }
  std::string directory = comma + 1;
  trimField(directory);
  if (directory.empty()) {
    noteIgnored(line, "no echo directory");
    return;
  }
  // A cut directory would name some other directory, so a long one is
  // refused rather than shortened.
  if (directory.size() > maxDirectoryLength) {
    fault("Echo directory too long in HARLOW.CFG (at most %zu characters): conference %d", maxDirectoryLength,
          link.conference);
    return;
  }
  // The table holds maxLinks links, far beyond any Velmor setup; silently
  // dropping a link would leave a conference unexchanged, so the run stops.
  if (runConfig.links.size() >= static_cast<size_t>(maxLinks)) {
    if (!tooManyLinks) fault("Too many conference links in HARLOW.CFG (at most %d)!", maxLinks);
    tooManyLinks = true;
    return;
  }
  link.directory = directory;
  link.highAscii = key != Key::Conf;
  link.viaFakeAddress = key == Key::IConf;
  runConfig.links.push_back(link);
}

void takeLine(const char* line, const char* upper) {
  for (const KeyName& candidate : keyNames) {
    size_t offset = valueOffset(upper, candidate.name);
    if (offset == 0) continue;
    const char* value = line + offset;
    switch (candidate.key) {
      case Key::Velmor: runConfig.mainDirectory = value; break;
      case Key::Address: runConfig.addressText = value; break;
      case Key::FakeAddress: runConfig.fakeAddressText = value; break;
      case Key::Tagline: runConfig.tagline = value; break;
      case Key::Aka:
        // Dropping an address would misroute netmail without a word, so an
        // AKA line beyond the table ends the run.
        if (runConfig.akaTexts.size() >= static_cast<size_t>(maxAkas)) {
          if (!tooManyAkas) fault("Too many AKA lines in HARLOW.CFG (at most %d)!", maxAkas);
          tooManyAkas = true;
          break;
        }
        runConfig.akaTexts.emplace_back(value);
        break;
      case Key::Conf:
      case Key::HConf:
      case Key::IConf: addLink(line, upper + offset, candidate.key); break;
      case Key::LogFile: runConfig.logFile = value; break;
      case Key::LogLevel: switchTexts.logLevel = value; break;
      case Key::Msgid:
        switchTexts.msgid = value;
        switchTexts.msgidSeen = true;
        break;
      case Key::Tzutc:
        switchTexts.tzutc = value;
        switchTexts.tzutcSeen = true;
        break;
      case Key::Charset:
        switchTexts.charset = value;
        switchTexts.charsetSeen = true;
        break;
    }
    return;
  }
  if (looksLikeKeyLine(upper)) noteIgnored(line, "unknown key");
}

// Values are checked as they are finally kept (after the closing trim), so a
// line that a later one replaces is never held against the file. A cut
// value would be a different address or tagline, so it is refused.
void checkLength(const std::string& value, const char* key) {
  if (value.size() > maxValueLength)
    fault("Value too long in HARLOW.CFG (at most %zu characters): %s", maxValueLength, key);
}

// YES or NO in any letter case, blanks around it allowed; anything else,
// an empty value included, is refused rather than guessed at.
bool switchValue(bool seen, std::string text, const char* key) {
  if (!seen) return false;
  trimField(text);
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "YES") return true;
  if (upper == "NO") return false;
  fault("Invalid value in HARLOW.CFG (YES or NO): %s=%s", key, text.c_str());
  return false;
}

// 1 or 2, blanks around it allowed; anything else is refused, since a level
// the sysop did not get would hide what was asked for.
int logLevelValue(std::string text) {
  trimField(text);
  if (text == "1" || text == "2") return text[0] - '0';
  fault("Invalid value in HARLOW.CFG (1 or 2): LOGLEVEL=%s", text.c_str());
  return 1;
}

// A key line that holds a NUL byte is damaged (or made to look like another
// line to a reader that stops at the NUL): rather than guess which part was
// meant, the run stops before anything is touched.
void refuseNulInKeyLine(const std::string& line) {
  std::string visible;
  for (char c : line)
    if (c != '\0') visible += c;
  upperCase(visible.data());
  if (looksLikeKeyLine(visible.c_str()))
    fault("HARLOW.CFG line %d holds a NUL byte; the run ends before anything is touched", lineNumber);
}

void takeWholeLine(std::string line) {
  // Text-mode line ends: CR LF and LF; more CRs before the LF, and blanks,
  // are trimmed with the trailing blanks.
  size_t last = line.find_last_not_of("\r ");
  line.erase(last == std::string::npos ? 0 : last + 1);
  line.erase(0, line.find_first_not_of(' '));
  if (line.find('\0') != std::string::npos) {
    refuseNulInKeyLine(line);
    return;  // a note line: nothing in it is read
  }
  std::string upper = line;
  upperCase(upper.data());
  takeLine(line.c_str(), upper.c_str());
}

// Whole lines, however long: a note line never turns into a key line in its
// tail. A Ctrl-Z ends the text, as in every DOS text file.
void readLines(Stream* stream) {
  int32_t length = fileLength(stream);
  std::string text(static_cast<size_t>(std::max<int32_t>(length, 0)), '\0');
  size_t got = text.empty() ? 0 : lockedRead(text.data(), 1, text.size(), stream);
  text.resize(got);
  text = text.substr(0, text.find('\x1a'));
  lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    takeWholeLine(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string> read();
};

const char* const configurationName = "HARLOW.CFG";
const char* const missingConfiguration = "Unable to find HARLOW.CFG";
const char* const unreadableConfiguration = "Unable to open HARLOW.CFG";

// A file that is there and will not open is never called missing.
std::string configurationOpenFault(const OpenFailure& failure) {
  if (failure.status == platform::OpenStatus::Missing) return missingConfiguration;
  if (failure.status == platform::OpenStatus::NotRegular)
    return std::string(unreadableConfiguration) + " (a " + platform::fileKindName(failure.kind) + ", not read)";
  return withSystemReason(unreadableConfiguration, failure.error);
}

std::vector<std::string> Reader::read() {
  {
    // Closed at the end of the block, also when a test's fatal hook throws.
    // Read only: the run never writes its configuration, and a sysop may
    // keep it read-only for the BBS's user (the run lock has its own open).
    OpenFailure failure;
    StreamHandle stream = openShared(configurationName, "rt", ShareMode::DenyNone, &failure);
    if (!stream) return {configurationOpenFault(failure)};
    readLines(stream.get());
  }
  trimField(runConfig.mainDirectory);
  trimField(runConfig.addressText);
  trimField(runConfig.tagline);
  trimField(runConfig.logFile);

  checkLength(runConfig.mainDirectory, "VELMOR");
  checkLength(runConfig.addressText, "ADDRESS");
  checkLength(runConfig.tagline, "TAGLINE");
  checkLength(runConfig.fakeAddressText, "FAKEADDRESS");
  for (const std::string& aka : runConfig.akaTexts) checkLength(aka, "AKA");
  checkLength(runConfig.logFile, "LOGFILE");

  if (runConfig.mainDirectory.empty()) fault("Velmor main directory not specified!");
  if (runConfig.addressText.empty()) fault("Address not specified!");
  if (runConfig.tagline.empty()) fault("Tagline not specified!");
  runConfig.msgid = switchValue(switchTexts.msgidSeen, switchTexts.msgid, "MSGID");
  runConfig.tzutc = switchValue(switchTexts.tzutcSeen, switchTexts.tzutc, "TZUTC");
  runConfig.charset = switchValue(switchTexts.charsetSeen, switchTexts.charset, "CHARSET");
  runConfig.logLevel = logLevelValue(switchTexts.logLevel);

  std::string problem;
  if (!runConfig.addressText.empty() && !parseFidoAddress(runConfig.addressText, AddressKind::Address, runConfig.address, problem))
    faults.push_back(problem);
  if (!runConfig.fakeAddressText.empty() &&
      !parseFidoAddress(runConfig.fakeAddressText, AddressKind::FakeAddress, runConfig.fakeAddress, problem))
    faults.push_back(problem);
  for (size_t i = 0; i < runConfig.akaTexts.size(); ++i)
    if (!parseFidoAddress(runConfig.akaTexts[i], AddressKind::Aka, runConfig.akas[i], problem)) faults.push_back(problem);
  return faults;
}

}  // namespace

std::string describeIgnoredLine(const IgnoredLine& line) {
  std::string what = line.reason == "unknown key" ? "unknown key " + line.key : line.key + " with " + line.reason;
  return "HARLOW.CFG line " + std::to_string(line.lineNumber) + ": " + what + ", line ignored";
}

bool isConfigurationOpenFault(const std::string& fault) {
  return fault.starts_with(missingConfiguration) || fault.starts_with(unreadableConfiguration);
}

std::vector<std::string> readConfiguration(RunConfig& config) {
  // Starts from the empty configuration, so a second load (the tests load
  // many) sees nothing of the first.
  config = RunConfig{};
  return Reader(config).read();
}

RunConfig loadConfiguration() {
  RunConfig config;
  std::vector<std::string> found = readConfiguration(config);
  if (found.empty()) return config;
  if (isConfigurationOpenFault(found.front()))
    fatalErrorAt(platform::hostPathOf(configurationName).c_str(), "%s", found.front().c_str());
  fatalError("%s", found.front().c_str());
}
