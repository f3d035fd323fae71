#include "platform/run_as_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

std::string absolute(const std::string& directory) {
  char* resolved = realpath(directory.c_str(), nullptr);
  if (!resolved) return directory;
  std::string path = resolved;
  std::free(resolved);
  return path;
}

}  // namespace

OwnerSwitch workAsOwnerOf(const std::string& directory) {
  OwnerSwitch result;
  result.directory = absolute(directory);
  if (geteuid() != 0) return result;
  struct stat info;
  if (stat(directory.c_str(), &info) != 0) {
    result.status = OwnerSwitch::Status::Failed;
    result.error = errno;
    return result;
  }
  if (info.st_uid == 0) return result;

  uid_t uid = info.st_uid;
  gid_t gid = info.st_gid;
  result.userName = "uid " + std::to_string(uid);
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  bool known = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
  if (known) {
    result.userName = entry.pw_name;
    gid = entry.pw_gid;
  }
  // Groups first, then the group, then the user: once the user is set, the
  // others can no longer be changed.
  bool done = (known ? initgroups(entry.pw_name, gid) : setgroups(0, nullptr)) == 0 && setgid(gid) == 0 &&
              setuid(uid) == 0;
  if (done && (getuid() != uid || geteuid() != uid || getegid() != gid)) {
    done = false;
    errno = EPERM;
  }
  // A way back to root would mean the switch did not hold.
  if (done && setuid(0) == 0) {
    done = false;
    errno = EPERM;
  }
  if (!done) {
    result.status = OwnerSwitch::Status::Failed;
    result.error = errno;
    return result;
  }
  result.status = OwnerSwitch::Status::Switched;
  return result;
}

}  // namespace platform
