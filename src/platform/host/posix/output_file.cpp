// Output files on a POSIX host: a temporary file created exclusively beside the name (never
// through a link another user planted, never waiting on a FIFO), made durable with fsync and
// renamed over the name, which replaces whatever file, link or FIFO stood there.
#include "platform/host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::host::output {

namespace {

// Long enough a name for the temporary file to stay within a folder entry's 255 bytes.
constexpr size_t kLongestKeptName = 200;
constexpr int kAttempts = 100;

// Different in every call and every process: enough that a name another process holds is
// unlikely, and O_EXCL refuses it anyway.
uint64_t Unique() {
  static uint64_t counter = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t value = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                   (static_cast<uint64_t>(now.tv_sec) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
  value ^= value >> 31;
  value *= 0xBF58476D1CE4E5B9ull;
  value ^= value >> 27;
  return value;
}

// Why a file cannot be made where the name says, in the player's words where errno's are
// unclear.
std::string CreateCause(int error) {
  return error == ENOENT    ? "no such folder"
         : error == ENOTDIR ? "a part of its folder is not a folder"
                            : std::strerror(error);
}

// A character device at the name, written as it is: opened without following a link and
// without waiting, then back to blocking writes. Null with cause otherwise.
std::FILE* OpenDevice(const std::string& path, std::string& cause) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    cause = std::strerror(errno);
    return nullptr;
  }
  std::FILE* stream = nullptr;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    cause = std::strerror(errno);
  } else if (!S_ISCHR(st.st_mode)) {
    cause = "it changed while it was opened";
  } else if ((stream = fdopen(fd, "w")) == nullptr) {
    cause = std::strerror(errno);
  }
  if (stream == nullptr) close(fd);
  return stream;
}

}  // namespace

std::FILE* Create(const std::string& path, std::string& temporary, std::string& cause) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st {};
  if (name.empty()) {
    cause = "it names a folder";
    return nullptr;
  }
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      cause = "it is a folder";
      return nullptr;
    }
    if (S_ISCHR(st.st_mode)) return OpenDevice(path, cause);
    if (S_ISBLK(st.st_mode)) {
      cause = "it is a block device";
      return nullptr;
    }
  } else if (errno != ENOENT) {
    cause = CreateCause(errno);
    return nullptr;
  }
  const std::string prefix = folder + "." + name.substr(0, kLongestKeptName) + ".tmp-";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(Unique()));
    const std::string candidate = prefix + suffix;
    const int fd =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      cause = CreateCause(errno);
      return nullptr;
    }
    std::FILE* stream = fdopen(fd, "w");
    if (stream == nullptr) {
      cause = std::strerror(errno);
      close(fd);
      unlink(candidate.c_str());
      return nullptr;
    }
    temporary = candidate;
    return stream;
  }
  cause = "no free name for a temporary file beside it";
  return nullptr;
}

bool Sync(std::FILE* stream, std::string& cause) {
  if (fsync(fileno(stream)) == 0 || errno == EINVAL || errno == ENOTSUP) return true;
  cause = std::strerror(errno);
  return false;
}

bool PutInPlace(const std::string& temporary, const std::string& path, std::string& cause) {
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    cause = error == EISDIR || error == ENOTEMPTY || error == EEXIST ? "it is a folder"
                                                                     : std::strerror(error);
    return false;
  }
  // The new name lasts once the folder's entry has reached the disk too; a folder that cannot
  // be synced loses nothing that was written.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void Remove(const std::string& temporary) { unlink(temporary.c_str()); }

}  // namespace platform::host::output
