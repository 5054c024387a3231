// Creating the log on a POSIX host: never through a planted link, never into a FIFO or a device,
// so that another user of a shared folder can neither hang the game nor make it write where it
// should not; and never the log a running game holds (an exclusive flock, kept with the file).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/host/linux/log_folder.h"

namespace platform {

namespace {

int folderFd = AT_FDCWD;
std::string folderPath;  // empty: the current folder
// The mode of a new log: as any file the player makes in the current folder, and the player's
// alone in the state folder.
mode_t fileMode = 0666;
bool noLog = false;
std::string noLogCause;

// Why a file that opened is not one the log writes into.
const char* NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

std::string InFolder(const std::string& name) {
  return folderPath.empty() ? name : folderPath + "/" + name;
}

// The file name in the log's folder, emptied and held; null with the cause otherwise, and with
// held set when another run of the game holds it.
std::FILE* CreateFile(const std::string& name, std::string& cause, bool& held) {
  held = false;
  const int fd = openat(folderFd, name.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, fileMode);
  if (fd < 0) {
    const int error = errno;
    cause = error == ELOOP    ? "it is a symbolic link"
            : error == EISDIR ? "it is a folder"
            : error == ENXIO  ? "it is not a regular file"  // a FIFO nobody reads, a socket
                              : std::strerror(error);
    return nullptr;
  }
  struct stat st {};
  std::FILE* stream = nullptr;
  if (fstat(fd, &st) != 0) {
    cause = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    cause = NotRegular(st.st_mode);
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    // Held until the running game closes it or ends; a file system without locks holds nothing.
    held = true;
    cause = "it is in use by another run of the game";
  } else if (ftruncate(fd, 0) != 0) {
    cause = std::strerror(errno);
  } else if ((stream = fdopen(fd, "w")) == nullptr) {
    cause = std::strerror(errno);
  }
  if (stream == nullptr) close(fd);
  return stream;
}

}  // namespace

std::FILE* CreateLogFile(const char* name, std::string& path, std::string& cause) {
  path = InFolder(name);
  if (noLog) {
    cause = noLogCause;
    return nullptr;
  }
  bool held = false;
  std::FILE* stream = CreateFile(name, cause, held);
  if (stream != nullptr || !held) return stream;
  const std::string second = SecondStartName(name);
  path = InFolder(second);
  stream = CreateFile(second, cause, held);
  if (held) cause += ", as " + std::string(name) + " is";
  return stream;
}

namespace host {

void KeepLogIn(int fd, const std::string& path) {
  KeepLogHere();
  folderFd = fd;
  folderPath = path;
  fileMode = 0600;
}

void KeepNoLog(const std::string& path, const std::string& cause) {
  KeepLogHere();
  folderPath = path;
  noLog = true;
  noLogCause = cause;
}

void KeepLogHere() {
  if (folderFd != AT_FDCWD) close(folderFd);
  folderFd = AT_FDCWD;
  folderPath.clear();
  fileMode = 0666;
  noLog = false;
  noLogCause.clear();
}

}  // namespace host

}  // namespace platform
