// Creating the log on a POSIX host: never through a planted link, never into a FIFO or a device,
// so that another user of a shared folder can neither hang the game nor make it write where it
// should not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

// Why a file that opened is not one the log writes into.
const char* NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

std::FILE* CreateFile(const char* name, std::string& cause) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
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
  } else if (ftruncate(fd, 0) != 0) {
    cause = std::strerror(errno);
  } else if ((stream = fdopen(fd, "w")) == nullptr) {
    cause = std::strerror(errno);
  }
  if (stream == nullptr) close(fd);
  return stream;
}

}  // namespace

std::FILE* CreateRegularFile(const char* name, std::string& cause) {
  return CreateFile(name, cause);
}

}  // namespace platform
