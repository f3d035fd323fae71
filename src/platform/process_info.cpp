/*
 * Answers questions about the running process and finds programs on disk. The search goes through
 * one ordered list, the process's own places first and the PATH entries after them, and takes the
 * first executable regular file; the description in words is built from the same own places, with
 * PATH as raw text. Nothing is kept between calls, so a changed directory or PATH counts at the
 * next one. PATH is read through the system in force, the rest straight from the host.
 */
#include "platform/process_info.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/system.h"

#ifndef HARLOW_INSTALL_PREFIX
#define HARLOW_INSTALL_PREFIX "/usr/local"
#endif

namespace platform {

long processId() { return static_cast<long>(getpid()); }

// Falls back to ".", still usable as a relative path, when getcwd fails, as for a path that
// doesn't fit the buffer.
std::string currentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

bool standardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// The installation's folder for the companion programs, below the prefix.
constexpr char companionFolder[] = "/lib/harlow";

// "/usr/bin" gives "/usr", "/usr" gives "/", and a name without a slash gives ".".
std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// rest must begin with a slash; the root is dropped so that the result doesn't start with two.
std::string below(const std::string& directory, const std::string& rest) {
  return directory == "/" ? rest : directory + rest;
}

// The folder of the running program, from the kernel's own link: argv[0]
// may be a bare name found along a PATH that is gone by now.
std::string runningProgramFolder() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // Empty makes ownPlaces leave out both places derived from the program's folder.
  if (length <= 0) return "";
  // readlink writes no terminating null, so the length bounds the string.
  return parentOf(std::string(buffer, static_cast<size_t>(length)));
}

std::vector<std::string> pathDirectories() {
  std::vector<std::string> directories;
  std::string text = os().environmentValue("PATH").value_or("");
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    // An empty entry would mean the current directory, already looked in first.
    if (end > start) directories.push_back(text.substr(start, end - start));
    // After the last entry end is the text's size, so start passes it and the loop stops.
    start = end + 1;
  }
  return directories;
}

std::vector<std::string> ownPlaces() {
  std::vector<std::string> places{currentDirectory()};
  std::string folder = runningProgramFolder();
  // For /usr/bin/harlow the folder is /usr/bin, its parent /usr, and the place /usr/lib/harlow.
  if (!folder.empty()) places.push_back(below(parentOf(folder), companionFolder));
  places.push_back(below(HARLOW_INSTALL_PREFIX, companionFolder));
  if (!folder.empty()) places.push_back(folder);
  // Keeps the first occurrence, and so the search order; places are compared as text.
  std::vector<std::string> once;
  for (const std::string& place : places)
    if (std::find(once.begin(), once.end(), place) == once.end()) once.push_back(place);
  return once;
}

bool isExecutableFile(const std::string& path) {
  struct stat info;
  // stat follows links, so a link to a program counts. The regular-file test is needed because
  // directories usually pass X_OK too.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> programDirectories() {
  std::vector<std::string> directories = ownPlaces();
  for (const std::string& directory : pathDirectories()) directories.push_back(directory);
  return directories;
}

std::string findProgram(const std::string& name) {
  // A name with a slash is taken as a path and never searched for.
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
  for (const std::string& directory : programDirectories()) {
    std::string path = below(directory, "/" + name);
    if (isExecutableFile(path)) return path;
  }
  return "";
}

std::string programSearchPlaces() {
  std::string words;
  for (const std::string& place : ownPlaces()) words += place + ", then ";
  std::optional<std::string> path = os().environmentValue("PATH");
  // An unset PATH reads "not set", an empty one leaves the brackets empty.
  return words + "PATH (" + path.value_or("not set") + ")";
}

uint32_t effectiveUser() { return static_cast<uint32_t>(geteuid()); }
uint32_t effectiveGroup() { return static_cast<uint32_t>(getegid()); }

std::string absoluteHostPathOf(const std::string& dosPath) {
  std::string path = hostPathOf(dosPath);
  if (path.empty() || path[0] == '/') return path;
  // With /srv as the current directory, "./a/b" becomes "/srv/a/b".
  if (path.starts_with("./")) path.erase(0, 2);
  return currentDirectory() + "/" + path;
}

int changeDirectory(const std::string& hostPath) { return chdir(hostPath.c_str()) == 0 ? 0 : errno; }

}  // namespace platform
