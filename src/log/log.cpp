#include "log/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kLogName[] = "log.txt";

FILE* logFile = nullptr;
// Standard error has been told that the log cannot be written; told again only after an open
// has succeeded in between.
bool warned = false;

// Why a file that opened is not one the log writes into.
const char* NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

// Departure: the original opened the log with fopen(name, "w"), which follows a symbolic link
// (another user who can write the folder could aim it at a file of the player's, which would be
// emptied), blocks for ever on a FIFO and empties a device. Here the name is opened without
// following a link and without waiting, the open file is checked to be a regular file, and only
// then emptied; anything else gives no stream and the cause in *cause.
FILE* OpenLogFile(const char** cause) {
  const int fd = open(kLogName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    *cause = error == ELOOP    ? "it is a symbolic link"
             : error == EISDIR ? "it is a folder"
             : error == ENXIO  ? "it is not a regular file"  // a FIFO nobody reads, a socket
                               : std::strerror(error);
    return nullptr;
  }
  struct stat st {};
  FILE* stream = nullptr;
  if (fstat(fd, &st) != 0) {
    *cause = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *cause = NotRegular(st.st_mode);
  } else if (ftruncate(fd, 0) != 0) {
    *cause = std::strerror(errno);
  } else if ((stream = fdopen(fd, "w")) == nullptr) {
    *cause = std::strerror(errno);
  }
  if (stream == nullptr) close(fd);
  return stream;
}

}  // namespace

void LogText(const char* text) {
  if (logFile == nullptr) {
    const char* cause = nullptr;
    logFile = OpenLogFile(&cause);
    if (logFile == nullptr) {
      // Departure: the original dropped the texts without a word; the player is told once why
      // there is no log.
      if (!warned) {
        std::fprintf(stderr, "tanvek: cannot write the log %s: %s\n", kLogName, cause);
        warned = true;
      }
      return;
    }
    warned = false;
  }
  // Through "%s", so that a percent sign in the text is written as it stands.
  std::fprintf(logFile, "%s", text);
  // Departure: the original left the text in the stream's buffer until CloseLog, so a crash or
  // a kill lost the whole log; each text now reaches the file when it is written.
  std::fflush(logFile);
}

void LogInt(int32_t value) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
  LogText(buffer);
}

void CloseLog() {
  if (logFile != nullptr) std::fclose(logFile);
  logFile = nullptr;
}
