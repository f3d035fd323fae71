// HARLOW.CFG read into a RunConfig the run owns and hands down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

struct FidoAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;
};

struct AreaLink {
  int16_t conference = 0;
  bool highAscii = false;       // bytes above 127 pass unchanged into exports
  bool viaFakeAddress = false;  // exchanged privately with the fake address
  std::string directory;       // upper case, at most 79 characters
};

// Capacities of the tables and fields. A file that exceeds any of them is
// refused with a fatal message naming the limit: nothing is dropped or cut.
constexpr int maxAkas = 20;
constexpr int maxLinks = 1000;  // Velmor setups need a few hundred at most
constexpr size_t maxValueLength = 80;
constexpr size_t maxDirectoryLength = 79;

// A line that looks like a key line (a name, at most one blank, "=") but was
// not taken: an unknown key, or a link line without a comma or directory.
// Kept for the log, so that a typo does not drop a conference unseen.
struct IgnoredLine {
  int lineNumber = 0;  // from 1
  std::string text;
  std::string reason;
  std::string key;     // the word before the "=", as written
};

// The line for a person at every run: "HARLOW.CFG line 6: unknown key CNF,
// line ignored".
std::string describeIgnoredLine(const IgnoredLine& line);

struct RunConfig {
  std::string mainDirectory;
  std::string addressText;
  FidoAddress address;
  std::string tagline;
  std::string fakeAddressText;
  FidoAddress fakeAddress;
  std::vector<std::string> akaTexts;
  FidoAddress akas[maxAkas];
  // akas[i] is the address of akaTexts[i]; the table holds at most maxAkas.
  std::vector<AreaLink> links;
  // The opt-in kludges of today's networks ("MSGID=YES", "TZUTC=YES",
  // "CHARSET=YES"); all off, every byte written stays as without them.
  bool msgid = false;
  bool tzutc = false;
  bool charset = false;
  // LOGFILE=: the log the run appends to, relative to the Harlow directory;
  // empty: no log.
  std::string logFile;
  // LOGLEVEL=: 1, the run's events and each conference's counts; 2 adds a
  // line for every message exported, posted, passed over or refused.
  int logLevel = 1;
  std::vector<IgnoredLine> ignoredLines;
  // How long a stored message without its terminating NUL must have been
  // left alone before the import reads it as it is (import/import_pass.h).
  // No line of HARLOW.CFG sets it; tests shorten it.
  int64_t stillWritingQuietSeconds = 10;
  // How a finished stored message gets its name (a hard link where the file
  // system has them); RenameOnly plays a file system without links out on
  // one with them. No line of HARLOW.CFG sets it; the export is handed it.
  platform::PublishMode publishMode = platform::PublishMode::LinkWhereSupported;
  // How long a file another program holds is waited for: 60 attempts, 1 s
  // apart. No line of HARLOW.CFG sets it; the run hands it to the system
  // every shared call goes through, once the configuration is read.
  platform::RetryPolicy retryPolicy;
};

// Reads HARLOW.CFG from the current directory into config (which it clears
// first) and returns every fault found, in the order a run meets
// them: the first is the one loadConfiguration ends the run with. Empty when
// the configuration can be used. Nothing is written or locked.
std::vector<std::string> readConfiguration(RunConfig& config);
// readConfiguration, then the first fault, if any, ends the run through
// FatalErrorHook; the configuration read is the caller's to hand down.
RunConfig loadConfiguration();
// Whether a fault of readConfiguration is that HARLOW.CFG could not be
// opened (missing, or there and not readable): nothing was read then.
bool isConfigurationOpenFault(const std::string& fault);

// The kind only picks the wording of the two messages (no ":", no "/").
enum class AddressKind { Address, FakeAddress, Aka };
// False with the message in fault (and address all 0) when the text has no
// net or no node.
bool parseFidoAddress(const std::string& text, AddressKind kind, FidoAddress& address, std::string& fault);
// The same; a fault ends the run through FatalErrorHook.
FidoAddress parseFidoAddress(const std::string& text, AddressKind kind);
