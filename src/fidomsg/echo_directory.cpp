#include "fidomsg/echo_directory.h"

#include <algorithm>

#include "platform/system.h"

int64_t storedMessageNumber(const std::string& fileName) {
  int64_t value = 0;
  for (char c : fileName) {
    if (c < '0' || c > '9') break;
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
  }
  return value;
}

int64_t highestStoredMessageNumber(const std::string& directory) {
  int64_t highest = 0;
  for (const std::string& name : platform::os().findFiles(directory + "\\*.MSG"))
    highest = std::max(highest, storedMessageNumber(name));
  return highest;
}
