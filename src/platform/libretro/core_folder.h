// Where the core's own library file lies, which the frontend loaded from wherever it keeps its
// cores.
#pragma once

#include <string>

namespace platform::libretro {

// The folder of the core's library file (UTF-8, '/' separators, no trailing one); empty when
// the system cannot say.
std::string CoreFolder();

// Makes folder (and its parents) when missing; false when it is not a folder afterwards.
bool MakeFolder(const std::string& folder);

// Points the game's log at folder, which exists; false with cause when it cannot be opened.
bool KeepLogInFolder(const std::string& folder, std::string& cause);
// Keeps no log file: the log says once, with cause, that it cannot be written.
void KeepNoLogFile(const std::string& cause);

}  // namespace platform::libretro
