// DOS path texts to host paths. The program keeps paths as DOS wrote them
// ("C:\BBS\MWORK\MCONF.DAT", upper-cased by the record layer); Linux names
// are case-sensitive and the FidoNet programs here write lower-case names.
// So: backslash and slash both separate components, each component that
// exists is found without regard to letter case (the exact spelling first,
// then all lower case, then all upper case, and only then a scan of the
// directory, whose first match in byte order wins), and a file that does
// not exist is named in lower case, as DOS emulators on Linux create files.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

struct HostPath {
  std::string path;            // host path; for a missing file, the lower-case name it would get
  bool exists = false;         // the final component exists
  bool directoryMissing = false;  // a directory on the way does not exist
};

// Tells whether a name exists at a host path. The plain one looks with
// lstat; an open of an existing file passes one that opens the path, so that
// the file is looked up once, not once to find it and again to open it.
using NameProbe = std::function<bool(const std::string& hostPath)>;

// The host directory and the file-name part of a pattern such as
// "ECHO1\*.MSG"; directoryMissing when the directory does not exist.
struct HostPattern {
  std::string directory;
  std::string namePattern;
  bool directoryMissing = false;
};

// Resolves DOS paths against the disk as it stands, remembering the
// directory prefixes it has found, so that opening every stored message of
// an echo directory does not search the directories above it each time. A
// remembered directory that has been renamed or removed since is looked for
// afresh the next time a name is not found in it. The Linux system owns one
// for all its calls.
class DosPathResolver {
 public:
  // scanForName false: the final component is looked for only in its exact,
  // lower-case and upper-case spellings, never by reading the directory (an
  // exclusive create in a large echo directory must not scan it every time).
  HostPath resolve(const std::string& dosPath, bool scanForName = true);
  HostPath resolve(const std::string& dosPath, bool scanForName, const NameProbe& probe);
  // A pattern is resolved once per pass: its directory is checked on disk
  // even when remembered.
  HostPattern resolvePattern(const std::string& dosPattern);

 private:
  enum class Cached { Use, Check };
  bool resolveDirectory(const std::string& dosPath, const std::vector<std::string>& parts, size_t count,
                        std::string& hostDirectory, Cached cachedUse, bool* fromCache = nullptr);

  std::unordered_map<std::string, std::string> directories_;  // DOS prefix key -> host directory
};

// DOS wildcard match ("*" and "?"), letter case ignored.
bool matchesWildcard(const std::string& pattern, const std::string& name);

// The order findFiles gives: ascending by the number in the names' leading
// digits, then by name. readdir order is arbitrary on Linux; ascending file
// number is stable and chronological where the files were numbered in
// sequence.
void sortInDirectoryOrder(std::vector<std::string>& names);

}  // namespace platform
