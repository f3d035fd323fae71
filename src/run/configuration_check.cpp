/*
 * Goes through what a run needs, in the current directory, and reports each finding as a note, a
 * passed-over link or a fatal fault. The configuration is read first, because the paths, links and
 * log name checked afterwards come from it; the conference count taken from the Velmor files then
 * serves to judge HARLOW.HGH and the links. Most faults do not stop the check, so one pass can
 * show several. The gravest finding decides the exit code and the closing line.
 */
#include "run/configuration_check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/fatal_error.h"
#include "bbsdata/velmor_paths.h"
#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "platform/process_info.h"
#include "platform/system.h"
#include "run/link_check.h"
#include "run/program_run.h"

namespace {

// Who a run started here works as: the process itself, or, for a root run
// in a directory that another user owns, that owner (the run switches to
// it). Its rights are then told from the mode bits, since the check does
// not switch: supplementary groups are not counted.
struct RunUser {
  // While this is true the process's own rights count, and user and group hold nothing of use.
  bool asProcess = true;
  uint32_t user = 0;
  uint32_t group = 0;
};
RunUser findRunUser() {
  // Only root can switch to another user, so for others the process itself is the run user. The
  // same goes for root in a directory that root owns.
  if (platform::effectiveUser() != 0) return {};
  platform::PathFacts here = platform::os().pathFacts(".");
  if (!here.exists || here.owner == 0) return {};
  return {false, here.owner, here.group};
}

// bits: 2 write, 1 search, as in a mode's triplets.
bool modeAllows(const RunUser& runUser, const platform::PathFacts& facts, uint32_t bits) {
  // Just one triplet counts, the first that fits, as in the system's own rule. With mode 0570 the
  // owner is refused writing and searching (5 & 3 is 1, not 3), although the group would be
  // allowed both.
  int shift = facts.owner == runUser.user ? 6 : facts.group == runUser.group ? 3 : 0;
  return ((facts.permissions >> shift) & bits) == bits;
}

bool writableByRunUser(const RunUser& runUser, const platform::PathFacts& facts) {
  // Making files in a directory takes write and search together (3); a file needs only write (2).
  return runUser.asProcess ? facts.writable : modeAllows(runUser, facts, facts.directory ? 3 : 2);
}

platform::DirectoryCheck judgeDirectory(const RunUser& runUser, const std::string& dosPath) {
  platform::DirectoryCheck check = platform::os().checkDirectory(dosPath);
  // checkDirectory answers for the process, here root. That a path is missing or no directory
  // holds for any user; the other answers depend on rights and are worked out again for the owner.
  if (runUser.asProcess || check.status == platform::DirectoryStatus::Missing ||
      check.status == platform::DirectoryStatus::NotDirectory)
    return check;
  if (modeAllows(runUser, platform::os().pathFacts(dosPath), 3)) return {platform::DirectoryStatus::Usable, 0};
  return {platform::DirectoryStatus::NotWritable, EACCES};
}

// Said after every fatal finding.
constexpr char runWouldEndHere[] = " (a run would end here)";

// The closing line's words for an exit code of the check.
const char* verdictFor(int code) {
  // Any code other than 0 and 1 gets the words for a passed-over link.
  return code == 0   ? "a run would start cleanly (exit code 0)"
         : code == 1 ? "a run would fail at start-up (exit code 1)"
                     : "a run would pass over a link (exit code 3)";
}

// Collects the findings in the order they are made. configuration() has to run before the other
// checks, which read config. The run user is worked out on construction, from the directory that
// is current at that moment.
class Checker {
 public:
  CheckReport report;
  RunConfig config;  // as read by configuration()
  RunUser runUser = findRunUser();

  void note(const std::string& text) { report.lines.push_back({Finding::Note, text}); }
  void passedOver(const std::string& text) { report.lines.push_back({Finding::PassedOver, text}); }
  void fatal(const std::string& text) { report.lines.push_back({Finding::Fatal, text + runWouldEndHere}); }

  // False when the configuration cannot be read at all.
  bool configuration() {
    std::vector<std::string> faults = readConfiguration(config);
    // Only the open gives this message; nothing was read then.
    if (!faults.empty() && isConfigurationOpenFault(faults.front())) {
      platform::PathFacts facts = platform::os().pathFacts("HARLOW.CFG");
      // An existing file that would not open keeps the reader's own message; a missing one gets a
      // plainer line.
      fatal(facts.exists ? faults.front() + " in " + platform::currentDirectory()
                         : "HARLOW.CFG: missing in " + platform::currentDirectory());
      return false;
    }
    // The run lock is taken on HARLOW.CFG and needs it open for writing.
    if (!writableByRunUser(runUser, platform::os().pathFacts("HARLOW.CFG")))
      fatal("HARLOW.CFG: not writable by the user a run works as, who must take the run lock on it");
    // The words a run says on standard error.
    for (const IgnoredLine& line : config.ignoredLines) note(describeIgnoredLine(line));
    // Faults in the lines are fatal for a run, but the check still returns true and goes on with
    // what was read.
    for (const std::string& fault : faults) fatal("HARLOW.CFG: " + fault);
    if (faults.empty())
      note("HARLOW.CFG: address " + config.addressText + ", " + std::to_string(config.links.size()) +
           (config.links.size() == 1 ? " link" : " links"));
    return true;
  }

  // Bytes in the file, or nothing when the run could not use it.
  std::optional<int64_t> velmorFile(const std::string& relativeName, int64_t recordSize, bool required) {
    std::string path = velmorDataPath(config.mainDirectory, relativeName);
    std::string shown = "Velmor file " + diskPath(path);
    platform::PathFacts facts = platform::os().pathFacts(path);
    if (!facts.exists) {
      if (required) {
        fatal(shown + ": missing (" + platform::errorText(facts.error) + ")");
        return std::nullopt;
      }
      note(shown + ": missing; a run creates it empty");
      // Zero bytes, not "nothing": the file is usable and simply has no records yet.
      return 0;
    }
    if (facts.directory) {
      fatal(shown + ": is a directory");
      return std::nullopt;
    }
    if (!writableByRunUser(runUser, facts)) {
      fatal(shown + ": not writable by the user a run works as");
      return std::nullopt;
    }
    // The conference count is worked out from this file's size, so a broken last record matters
    // here. For the other files the division below drops a remainder.
    if (relativeName == "MWORK\\MCONF.DAT" && facts.size % recordSize != 0) {
      fatal(shown + ": " + std::to_string(facts.size) + " bytes, not a whole number of " +
            std::to_string(recordSize) + "-byte records");
      return std::nullopt;
    }
    // Only a required file must hold at least one record; an optional one may be empty.
    if (required && facts.size < recordSize) {
      fatal(shown + ": " + std::to_string(facts.size) + " bytes, less than one record (Possibly Corrupted Data File)");
      return std::nullopt;
    }
    int64_t records = facts.size / recordSize;
    note(shown + ": " + std::to_string(records) + (records == 1 ? " record" : " records"));
    return facts.size;
  }

  // The conference count, when the run could count them.
  std::optional<int32_t> velmorFiles() {
    if (config.mainDirectory.empty()) return std::nullopt;
    platform::PathFacts main = platform::os().pathFacts(config.mainDirectory);
    if (!main.exists || !main.directory) {
      fatal("VELMOR= " + diskPath(config.mainDirectory) + ": " +
            (main.exists ? "is not a directory" : "missing"));
      return std::nullopt;
    }
    // The size is not needed, only the findings it leaves in the report.
    velmorFile("SYSDAT1.DAT", SystemRecord::size, true);
    std::optional<int64_t> conferences = velmorFile("MWORK\\MCONF.DAT", ConferenceRecord::size, false);
    velmorFile("MWORK\\FAREA.DAT", 4096, false);
    velmorFile("MWORK\\USERS.DAT", UserRecord::size, false);
    velmorFile("MWORK\\USERS.SPM", UserConferenceRecord::size, false);
    // A record size of 1 makes the count shown the number of bytes.
    velmorFile("MWORK\\USERS.SPF", 1, false);
    velmorFile("MWORK\\USERS.IDX", UserIndexRecord::size, false);
    velmorFile("MWORK\\ALIAS.IDX", UserIndexRecord::size, false);
    // Tested only after the other files, so that their findings are reported too.
    if (!conferences) return std::nullopt;
    // A missing file gives 0 conferences, which is a real count: every link is then out of range.
    // When nothing is returned instead, the later checks leave out their comparisons with the
    // count.
    return static_cast<int32_t>(*conferences / ConferenceRecord::size);
  }

  // Where reset.exe would come from; false when it would not be found.
  bool resetProgram() {
    std::string found = platform::findProgram("reset.exe");
    if (found.empty()) {
      fatal("reset.exe: not found (looked for in " + platform::programSearchPlaces() + ")");
      return false;
    }
    note("reset.exe: would be taken from " + found);
    return true;
  }

  void highPointers(std::optional<int32_t> conferences) {
    platform::PathFacts facts = platform::os().pathFacts("HARLOW.HGH");
    if (!facts.exists) {
      note("HARLOW.HGH: missing; a run has reset.exe make it");
      return;
    }
    if (facts.directory || !writableByRunUser(runUser, facts)) {
      fatal("HARLOW.HGH: " + std::string(facts.directory ? "is a directory" : "not writable by the user a run works as"));
      return;
    }
    // Each entry takes 4 bytes. A file of 40 bytes has 10 entries: with 12 conferences a run adds
    // the missing two, with 8 it ends, since conferences have disappeared.
    int32_t entries = static_cast<int32_t>(facts.size / 4);
    if (!conferences) {
      note("HARLOW.HGH: " + std::to_string(entries) + " entries");
    } else if (entries > *conferences) {
      fatal("HARLOW.HGH: " + shrunkConferencesMessage(*conferences, entries));
    } else if (entries < *conferences) {
      note("HARLOW.HGH: " + std::to_string(entries) + " entries for " + std::to_string(*conferences) +
           " conferences; a run has reset.exe add the missing ones");
    } else {
      note("HARLOW.HGH: " + std::to_string(entries) + " entries, one per conference");
    }
  }

  void links(std::optional<int32_t> conferences) {
    if (config.links.empty()) {
      fatal("HARLOW.CFG: No conferences specified!");
      return;
    }
    for (const AreaLink& link : config.links) {
      std::string name = "conference " + std::to_string(link.conference);
      // Conference numbers start at 1 and end at the count. A bad one is fatal, unlike a link
      // fault below, but the loop goes on so that the remaining links are judged as well.
      if (conferences && (link.conference < 1 || link.conference > *conferences)) {
        fatal(name + ": " + std::to_string(link.conference) + " is an invalid local conference!");
        continue;
      }
      // The directory test is handed in, so that rights are judged for the run user and not for
      // the root process making the check.
      if (std::optional<LinkFault> fault = findLinkFault(link, config.mainDirectory,
                                                               [this](const std::string& path) { return judgeDirectory(runUser, path); })) {
        passedOver(describeLinkFault(link, *fault));
        continue;
      }
      note(name + ": echo directory " + diskPath(link.directory) + " usable");
    }
  }

  void log() {
    // Everything about the log is a note, so it never changes the exit code.
    if (config.logFile.empty()) {
      note("log: none (no LOGFILE= line)");
      return;
    }
    std::string path = diskPath(config.logFile);
    platform::PathFacts facts = platform::os().pathFacts(config.logFile);
    if (facts.exists && !facts.directory && writableByRunUser(runUser, facts)) {
      note("log: " + path + ", appended to");
      return;
    }
    // The part up to and including the last slash: "/var/log/harlow.log" gives "/var/log/".
    platform::PathFacts parent = platform::os().pathFacts(path.substr(0, path.find_last_of('/') + 1));
    // The parent matters only while the file does not exist; a writable directory does not help
    // with a log file that is there but cannot be written.
    if (!facts.exists && parent.exists && parent.directory && writableByRunUser(runUser, parent)) {
      note("log: " + path + ", made by the first run");
      return;
    }
    note("log: " + path + " cannot be written; a run goes on without it (a warning on standard error)");
  }
};

// A fault that some lower layer can only report through the fatal hook
// (a path too long for Velmor) is one more finding, and the last.
[[noreturn]] void checkFatalHandler(const char* message) {
  std::printf("%s%s\nharlow --check: %s\n", message, runWouldEndHere, verdictFor(1));
  // Ends the process, so the closing line of runConfigurationCheck is not reached; that is why the
  // verdict is printed here.
  std::exit(1);
}

}  // namespace

int CheckReport::exitCode() const {
  int code = 0;
  for (const CheckLine& line : lines) {
    // A fatal finding wins wherever it stands: a passed-over link followed by a fatal one gives 1.
    // With notes alone, or no lines, the code stays 0.
    if (line.finding == Finding::Fatal) return 1;
    if (line.finding == Finding::PassedOver) code = linkPassedOverExitCode;
  }
  return code;
}

CheckReport checkHarlowDirectory() {
  Checker checker;
  if (!checker.runUser.asProcess)
    checker.note("run user: uid " + std::to_string(checker.runUser.user) + ", the Harlow directory's owner (a root run " +
                 "switches to it); rights told from the mode bits");
  // Without a readable configuration there are no paths or links to look at, so the report ends
  // with that finding.
  if (checker.configuration()) {
    std::optional<int32_t> conferences = checker.velmorFiles();
    checker.highPointers(conferences);
    checker.links(conferences);
    checker.resetProgram();
    checker.log();
  }
  return checker.report;
}

int runConfigurationCheck() {
  // Set before the check starts, since the hook may be called while paths are being built. It
  // stays set after the return.
  FatalErrorHook = checkFatalHandler;
  CheckReport report = checkHarlowDirectory();
  // The text goes through %s, so that a percent sign in a path is printed as it is.
  for (const CheckLine& line : report.lines) std::printf("%s\n", line.text.c_str());
  int code = report.exitCode();
  std::printf("harlow --check: %s\n", verdictFor(code));
  return code;
}
