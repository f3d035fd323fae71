// What keeps one link from being worked on this run: its echo directory
// (missing, no directory, not writable) or its conference's header file
// (not a whole number of records, which the posting would write into). Such
// a link is passed over and the others run; faults of the files every link
// shares stay fatal.
#pragma once

#include <functional>

#include <optional>
#include <string>

#include "config/run_config.h"
#include "platform/system.h"

struct LinkFault {
  std::string what;    // "echo directory", "header file"
  std::string path;    // as it is on disk
  std::string reason;  // "missing (No such file or directory)"
};

// How the echo directory would be told usable: by the process as it is
// (checkDirectory), or from the mode bits for the user a root run works as.
using DirectoryJudge = std::function<platform::DirectoryCheck(const std::string& dosPath)>;

// The first fault of the link, echo directory first; nothing when it can
// be worked on. Only asks, never opens or creates anything.
std::optional<LinkFault> findLinkFault(const AreaLink& link, const std::string& mainDirectory,
                                       DirectoryJudge judge = nullptr);

// A DOS path of the configuration as it is on disk, made absolute, so a
// line names the file whatever directory its reader stands in.
std::string diskPath(const std::string& dosPath);

// "conference 2 (echo directory ECHO2) passed over: echo directory
// /srv/fido/echo2 missing (No such file or directory)"
std::string describeLinkFault(const AreaLink& link, const LinkFault& fault);
