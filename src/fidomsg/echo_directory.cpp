#include "fidomsg/echo_directory.h"

#include <algorithm>

#include "base/ascii.h"
#include "platform/dos_path.h"
#include "platform/system.h"

int64_t storedMessageNumber(const std::string& fileName) {
  int64_t value = 0;
  for (char c : fileName) {
    if (c < '0' || c > '9') break;
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
  }
  return value;
}

bool isStoredMessageName(const std::string& fileName) {
  size_t digits = 0;
  while (digits < fileName.size() && fileName[digits] >= '0' && fileName[digits] <= '9') ++digits;
  return digits > 0 && fileName.size() == digits + 4 && asciiEqualIgnoringCase(fileName.substr(digits), ".MSG");
}

namespace {

// Only names like ours are worth a line in the log; a sub-directory a
// sysop keeps in the echo directory is no news.
void keepLikeOurs(std::vector<platform::PassedOverName>& passedOver, std::vector<platform::PassedOverName>* notFiles) {
  if (!notFiles) return;
  for (platform::PassedOverName& entry : passedOver)
    if (platform::matchesWildcard("*.MSG", entry.name) || platform::matchesWildcard(".harlow-*", entry.name))
      notFiles->push_back(std::move(entry));
}

}  // namespace

std::vector<std::string> listStoredMessages(const std::string& directory, std::vector<std::string>* hidden,
                                            std::vector<platform::PassedOverName>* notFiles) {
  std::vector<platform::PassedOverName> passedOver;
  std::vector<platform::PassedOverName>* others = notFiles ? &passedOver : nullptr;
  if (!hidden) {
    std::vector<std::string> stored = platform::os().findFiles(directory + "\\*.MSG", others);
    keepLikeOurs(passedOver, notFiles);
    return stored;
  }
  // One reading of the directory for both: a large echo directory costs a
  // noticeable part of a run each time it is read.
  std::vector<std::string> stored;
  for (std::string& name : platform::os().findFiles(directory + "\\*", others)) {
    if (name[0] == '.')
      hidden->push_back(std::move(name));
    else if (platform::matchesWildcard("*.MSG", name))
      stored.push_back(std::move(name));
  }
  keepLikeOurs(passedOver, notFiles);
  return stored;
}

int64_t highestStoredMessageNumber(const std::vector<std::string>& names) {
  int64_t highest = 0;
  for (const std::string& name : names) highest = std::max(highest, storedMessageNumber(name));
  return highest;
}

std::string storedMessageName(int64_t fileNumber) { return std::to_string(fileNumber) + ".MSG"; }
