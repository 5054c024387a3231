// Files on a POSIX host: opened so that a FIFO, a device or a planted link can neither hang the
// game nor make it write where it should not.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
