#include "log/log.h"

#include <cstdio>

namespace {
FILE* logFile = nullptr;
}  // namespace

void LogText(const char* text) {
  if (logFile == nullptr) {
    logFile = std::fopen("log.txt", "w");
    if (logFile == nullptr) return;
  }
  // Through "%s", so that a percent sign in the text is written as it stands.
  std::fprintf(logFile, "%s", text);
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
