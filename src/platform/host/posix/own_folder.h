// Whether a folder is the user's own, before anything of ours goes into it: the single-instance
// runtime folder (instance.cpp) and the installed game's state folder (state_folder.cpp).
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::host {

enum class Others {
  Barred,       // mode exactly 0700: no one else may even look inside
  MayNotWrite,  // others may look inside, not change what is there
};

// True when st, what lstat (or fstat of a folder opened without following a link) found at path,
// is a real folder, not a symbolic link, owned by this process's effective user, that others
// may use no further than others says; false with why naming path and the cause.
bool IsOwnFolder(const struct stat& st, const std::string& path, Others others, std::string& why);

// The same for the folder at path, looked at without following a link at its end.
bool IsOwnFolder(const std::string& path, Others others, std::string& why);

}  // namespace platform::host
