// Where the POSIX host creates the log's file (files.h's CreateLogFile): the current folder
// unless PlaceLog (log_place.h) of the installed game names another before WinMain.
#pragma once

#include <string>

namespace platform::host {

// The log goes into the open folder fd (taken over), named path in messages.
void KeepLogIn(int fd, const std::string& path);
// No log is kept: every CreateLogFile fails with cause, naming path/<name>.
void KeepNoLog(const std::string& path, const std::string& cause);
// The current folder again, as at the start (for tests).
void KeepLogHere();

}  // namespace platform::host
