/*
 * Decides from a directory check and the header file's facts whether a link can be worked on, and
 * words the result. findLinkFault stops at the first fault and returns its parts;
 * describeLinkFault joins them with the link's conference and directory into one line. The checks
 * take the paths in their DOS form, and diskPath converts them for the message.
 */
#include "run/link_check.h"

#include "bbsdata/velmor_paths.h"
#include "bbsdata/velmor_records.h"
#include "platform/process_info.h"

namespace {

std::string directoryProblem(const platform::DirectoryCheck& check) {
  std::string reason = " (" + platform::errorText(check.error) + ")";
  switch (check.status) {
    case platform::DirectoryStatus::Usable: break;
    case platform::DirectoryStatus::Missing: return "missing" + reason;
    case platform::DirectoryStatus::NotDirectory: return "is not a directory" + reason;
    case platform::DirectoryStatus::NotWritable: return "not writable" + reason;
  }
  return "";
}

}  // namespace

std::string diskPath(const std::string& dosPath) {
  std::string path = platform::absoluteHostPathOf(dosPath);
  return path.empty() ? platform::currentDirectory() + "/" : path;
}

std::optional<LinkFault> findLinkFault(const AreaLink& link, const std::string& mainDirectory, DirectoryJudge judge) {
  // The default nullptr makes an empty std::function, which compares equal to nullptr, so the
  // system's own check is asked.
  platform::DirectoryCheck check = judge != nullptr ? judge(link.directory) : platform::os().checkDirectory(link.directory);
  if (check.status != platform::DirectoryStatus::Usable)
    return LinkFault{"echo directory", diskPath(link.directory), directoryProblem(check)};

  // A missing header file is created empty by the passes; one that is not
  // a whole number of records would have its partial record overwritten.
  std::string header = velmorDataPath(mainDirectory, headerFileName(link.conference));
  platform::PathFacts facts = platform::os().pathFacts(header);
  constexpr int64_t recordSize = MessageHeaderRecord::size;
  if (facts.exists && facts.directory)
    return LinkFault{"header file", diskPath(header), "is a directory"};
  // 5000 bytes leave 904 over four records and are a fault; 0 and 4096 leave nothing and pass, as
  // does an absent file.
  if (facts.exists && facts.size % recordSize != 0)
    return LinkFault{"header file", diskPath(header),
                     "is " + std::to_string(facts.size) + " bytes, not a whole number of " +
                         std::to_string(recordSize) + "-byte records"};
  return std::nullopt;
}

std::string describeLinkFault(const AreaLink& link, const LinkFault& fault) {
  return "conference " + std::to_string(link.conference) + " (echo directory " + link.directory +
         ") passed over: " + fault.what + " " + fault.path + " " + fault.reason;
}
