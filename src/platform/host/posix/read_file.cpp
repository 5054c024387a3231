// Reading files on a POSIX host: a picture is opened without waiting and only when it is a
// regular file, so a FIFO or device named like one cannot hang the game.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/host/host.h"

namespace platform {

namespace {

// The last-error code for a failed open(2).
DWORD OpenError(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENXIO:  // a socket, or a device without a driver
    case ENODEV:
      return ERROR_BAD_FILE_TYPE;
    default:
      return ERROR_OPEN_FAILED;
  }
}

}  // namespace

namespace host {

std::FILE* OpenRegularFileToRead(const std::string& path, int64_t& size, DWORD& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = OpenError(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = ERROR_BAD_FILE_TYPE;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  size = static_cast<int64_t>(st.st_size);
  return file;
}

}  // namespace host

}  // namespace platform
