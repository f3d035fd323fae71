// A run started as root (from root's crontab, or by hand with sudo) works
// as the owner of its Harlow directory: the files it creates then belong to
// the BBS's user, who can run the next night without root, and a file of
// root's that someone links into an echo directory cannot be read by it.
#pragma once

#include <string>

namespace platform {

struct OwnerSwitch {
  enum class Status {
    Unchanged,  // not root, or the directory is root's: as before
    Switched,   // now working as the owner (uid, primary group, groups)
    Failed,     // root still; the run must not go on
  };
  Status status = Status::Unchanged;
  std::string userName;   // the owner's name; "uid N" when it has no entry in the user database
  std::string directory;  // the directory, as an absolute path
  int error = 0;          // the system's reason for Failed
};

// Called before anything else is opened. The owner's supplementary groups
// come from the user database (initgroups); an owner without an entry there
// gets the directory's group and no others.
OwnerSwitch workAsOwnerOf(const std::string& directory);

}  // namespace platform
