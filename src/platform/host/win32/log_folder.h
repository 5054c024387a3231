// Where the Windows host creates the log's file (files.h's CreateLogFile): the current folder
// unless PlaceLog (log_place.h) names another before WinMain.
#pragma once

#include <string>

namespace platform::win32 {

// The log goes into folder (UTF-8, without a trailing separator).
void KeepLogIn(const std::string& folder);

}  // namespace platform::win32
