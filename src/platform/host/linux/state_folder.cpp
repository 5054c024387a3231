#include "platform/state_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host/posix/own_folder.h"

namespace platform {

namespace {

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The path without the slashes at its end, except for the root itself.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// name in folder, without doubled slashes where folder ends in one (or is the root).
std::string Below(const std::string& folder, const std::string& name) {
  const std::string parent = WithoutTrailingSlashes(folder);
  return (parent == "/" ? "" : parent) + "/" + name;
}

// The home folder from the password database; empty when it has none for this user.
std::string PasswordHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || !Absolute(found->pw_dir)) return {};
  return found->pw_dir;
}

// Makes folder (mode 0700) unless it is there; false with the reason when it cannot be.
bool MakeOne(const std::string& folder, std::string& error) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  const int cause = errno;
  struct stat st {};
  if (cause == EEXIST && stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = folder + " is not a folder";
    return false;
  }
  error = "cannot make the folder " + folder + ": " + std::strerror(cause);
  return false;
}

}  // namespace

bool StateFolderPath(std::string& folder, std::string& error) {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  // A relative XDG_STATE_HOME is not valid and is ignored, as the XDG base directory rules say.
  if (Absolute(state)) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    const std::string homeFolder = Absolute(home) ? std::string(home) : PasswordHome();
    if (homeFolder.empty()) {
      error =
          "no home folder to keep the log in (HOME is not set, and the password database "
          "names none)";
      return false;
    }
    base = Below(homeFolder, ".local/state");
  }
  folder = Below(base, "tanvek");
  return true;
}

bool MakeStateFolder(std::string& folder, std::string& error) {
  if (!StateFolderPath(folder, error)) return false;
  // Each folder from the top down, so that the missing ones on the way are made as well.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    if (folder[slash - 1] == '/') continue;
    if (!MakeOne(folder.substr(0, slash), error)) return false;
  }
  return MakeOne(folder, error);
}

int OpenStateFolder(std::string& folder, std::string& error) {
  if (!MakeStateFolder(folder, error)) return -1;
  // Opened first and looked at through the open folder, so that what is checked is what is used.
  const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    const int cause = errno;
    // O_NOFOLLOW on a link, O_DIRECTORY on anything else: the folder's own checks name it.
    if ((cause != ELOOP && cause != ENOTDIR) || lstat(folder.c_str(), &st) != 0 ||
        host::IsOwnFolder(st, folder, host::Others::MayNotWrite, error)) {
      error = "cannot open the folder " + folder + ": " + std::strerror(cause);
    }
    return -1;
  }
  if (fstat(fd, &st) != 0) {
    error = "cannot open the folder " + folder + ": " + std::strerror(errno);
  } else if (host::IsOwnFolder(st, folder, host::Others::MayNotWrite, error)) {
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace platform
