/*
 * Builds file paths below the main directory and ends the run on one that is too long. A path of
 * exactly maxPathLength characters still passes.
 */
#include "bbsdata/velmor_paths.h"

#include <cstdio>

#include "base/fatal_error.h"
#include "sharedio/shared_io.h"

void requirePathFits(const std::string& path) {
  if (path.size() > maxPathLength) fatalError("Path too long: %s", path.c_str());
}

std::string velmorDataPath(const std::string& mainDirectory, const std::string& relativeName) {
  std::string path = buildDataPath(mainDirectory, relativeName);
  requirePathFits(path);
  return path;
}

namespace {

std::string conferenceFileName(int conference, const char* extension) {
  char name[32];
  // Four digits are a minimum: 7 gives M0007, 12345 gives M12345. Even the longest int needs only
  // 23 bytes with the NUL.
  std::snprintf(name, sizeof name, "MWORK\\M%04d.%s", conference, extension);
  return name;
}

}  // namespace

std::string headerFileName(int conference) { return conferenceFileName(conference, "HDR"); }
std::string messageTextFileName(int conference) { return conferenceFileName(conference, "TXT"); }
