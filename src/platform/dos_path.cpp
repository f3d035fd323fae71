#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/ascii.h"

namespace platform {
namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), asciiLower);
  return text;
}

std::string uppered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), asciiUpper);
  return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && lowered(a) == lowered(b);
}

bool existsAt(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The spelling of `name` that `probe` finds in `directory` (the exact one,
// then lower case, then upper case, each tried once), or "" when none does.
std::string findComponent(const std::string& directory, const std::string& name, bool scan,
                          const NameProbe& probe) {
  std::string base = directory.empty() ? "." : directory;
  std::string lower = lowered(name), upper = uppered(name);
  if (probe(joined(base, name))) return name;
  if (lower != name && probe(joined(base, lower))) return lower;
  if (upper != name && upper != lower && probe(joined(base, upper))) return upper;
  if (!scan) return "";
  DIR* handle = opendir(base.c_str());
  if (!handle) return "";
  std::vector<std::string> matches;
  while (dirent* entry = readdir(handle)) {
    if (sameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(handle);
  if (matches.empty()) return "";
  std::string found = *std::min_element(matches.begin(), matches.end());
  return probe(joined(base, found)) ? found : "";
}

std::vector<std::string> splitComponents(const std::string& dosPath) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : dosPath) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string directoryKey(const std::string& dosPath, const std::vector<std::string>& parts, size_t count) {
  bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  std::string key = absolute ? "/" : "";
  for (size_t i = 0; i < count; ++i) key += parts[i] + "/";
  return key;
}

}  // namespace

// Resolves the directory components of a path; false when one is missing.
// With Cached::Use a directory resolved before is taken as it is, without a
// look at the disk: every open of a stored message goes through here, and a
// directory that has gone since shows itself when the name is not found in
// it (see resolve). `fromCache` tells which it was.
bool DosPathResolver::resolveDirectory(const std::string& dosPath, const std::vector<std::string>& parts,
                                       size_t count, std::string& hostDirectory, Cached cachedUse,
                                       bool* fromCache) {
  if (fromCache) *fromCache = false;
  std::string key = directoryKey(dosPath, parts, count);
  auto cached = directories_.find(key);
  if (cached != directories_.end() &&
      (cachedUse == Cached::Use || isDirectory(cached->second.empty() ? "." : cached->second))) {
    hostDirectory = cached->second;
    if (fromCache) *fromCache = true;
    return true;
  }
  bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  hostDirectory.clear();
  if (absolute) hostDirectory.push_back('/');
  for (size_t i = 0; i < count; ++i) {
    std::string found = findComponent(hostDirectory, parts[i], true, existsAt);
    if (found.empty()) return false;
    hostDirectory = joined(hostDirectory, found);
    if (!isDirectory(hostDirectory)) return false;
  }
  directories_[key] = hostDirectory;
  return true;
}

HostPath DosPathResolver::resolve(const std::string& dosPath, bool scanForName) {
  return resolve(dosPath, scanForName, existsAt);
}

HostPath DosPathResolver::resolve(const std::string& dosPath, bool scanForName, const NameProbe& probe) {
  HostPath result;
  std::vector<std::string> parts = splitComponents(dosPath);
  if (parts.empty()) {
    result.directoryMissing = true;
    return result;
  }
  std::string directory;
  bool fromCache = false;
  if (!resolveDirectory(dosPath, parts, parts.size() - 1, directory, Cached::Use, &fromCache)) {
    result.directoryMissing = true;
    return result;
  }
  const std::string& name = parts.back();
  std::string found = findComponent(directory, name, scanForName, probe);
  // Not found in a directory taken from the cache: it may have gone or been
  // renamed since; then the path is resolved afresh, as if never cached.
  if (found.empty() && fromCache && !isDirectory(directory.empty() ? "." : directory)) {
    directories_.erase(directoryKey(dosPath, parts, parts.size() - 1));
    if (!resolveDirectory(dosPath, parts, parts.size() - 1, directory, Cached::Use)) {
      result.directoryMissing = true;
      return result;
    }
    found = findComponent(directory, name, scanForName, probe);
  }
  result.exists = !found.empty();
  result.path = joined(directory.empty() ? "." : directory, result.exists ? found : lowered(name));
  return result;
}

HostPattern DosPathResolver::resolvePattern(const std::string& dosPattern) {
  HostPattern result;
  std::vector<std::string> parts = splitComponents(dosPattern);
  if (parts.empty()) {
    result.directoryMissing = true;
    return result;
  }
  result.namePattern = parts.back();
  if (!resolveDirectory(dosPattern, parts, parts.size() - 1, result.directory, Cached::Check))
    result.directoryMissing = true;
  if (result.directory.empty()) result.directory.push_back('.');
  return result;
}

bool matchesWildcard(const std::string& pattern, const std::string& name) {
  // Iterative glob with one backtrack point for "*".
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// The value of a name's leading decimal digits, for directory order.
unsigned long long leadingNumber(const std::string& name) {
  unsigned long long value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(c - '0'), 1ULL << 62);
  }
  return value;
}

}  // namespace

void sortInDirectoryOrder(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    unsigned long long na = leadingNumber(a), nb = leadingNumber(b);
    return na != nb ? na < nb : a < b;
  });
}

}  // namespace platform
