/*
 * Judges from a stat result whether a folder is the effective user's and closed enough to others;
 * the path overload takes the lstat first.
 */
#include "platform/host/posix/own_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform::host {

bool IsOwnFolder(const struct stat& st, const std::string& path, Others others, std::string& why) {
  if (S_ISLNK(st.st_mode)) {
    why = path + " is a symbolic link, not a folder of its own";
  } else if (!S_ISDIR(st.st_mode)) {
    why = path + " is not a folder";
  } else if (st.st_uid != geteuid()) {
    why = path + " belongs to another user";
  } else if (others == Others::Barred && (st.st_mode & 07777) != 0700) {
    // The mask keeps the set-id and sticky bits, so 01700 fails just as 0750 does.
    why = path + " is open to other users (mode must be 0700)";
  } else if (others == Others::MayNotWrite && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Reading is allowed here: 0755 passes, 0775 does not.
    why = path + " can be written by other users";
  } else {
    return true;
  }
  return false;
}

bool IsOwnFolder(const std::string& path, Others others, std::string& why) {
  struct stat st {};
  // Not stat, which would follow a link and judge its target.
  if (lstat(path.c_str(), &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  return IsOwnFolder(st, path, others, why);
}

}  // namespace platform::host
