#include "log/log.h"

#include <cstdio>
#include <string>

#include "platform/files.h"

namespace {

constexpr char kLogName[] = "log.txt";

FILE* logFile = nullptr;
// Standard error has been told that the log cannot be written; told again only after an open
// has succeeded in between.
bool warned = false;

// Departure: the original opened the log with fopen(name, "w"), which follows a symbolic link
// (another user who can write the folder could aim it at a file of the player's, which would be
// emptied), blocks for ever on a FIFO and empties a device. Here the name is opened without
// following a link and without waiting, the open file is checked to be a regular file, and only
// then emptied (platform::CreateLogFile); anything else gives no stream and the cause.
// Departure: the device emptied the one shared log.txt at every start, so a second start,
// which only brings the running game forward, wiped that game's log and left the two runs'
// lines and a gap of NULs in it; the platform holds the file of a running game, and a second
// start writes its own lines beside it ("log-second-start.txt").
FILE* OpenLogFile(std::string& path, std::string& cause) {
  return platform::CreateLogFile(kLogName, path, cause);
}

}  // namespace

void LogText(const char* text) {
  if (logFile == nullptr) {
    std::string path;
    std::string cause;
    logFile = OpenLogFile(path, cause);
    if (logFile == nullptr) {
      // Departure: the original dropped the texts without a word; the player is told once why
      // there is no log.
      if (!warned) {
        std::fprintf(stderr, "tanvek: cannot write the log %s: %s\n", path.c_str(), cause.c_str());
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
