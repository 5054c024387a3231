// Where the Windows game keeps its log: started from Explorer (or a shortcut), in the player's
// %LOCALAPPDATA%\Tanvek\, as the installed Linux game uses its state folder; started from a
// console, in the current folder, as the game in its build folder does (the tests rely on it).
//
// The folder is handed to the host's log file, which creates the log there on its first write;
// the current folder never changes, so relative file names of the options still mean the folder
// the game was started in.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/host/win32/log_folder.h"
#include "platform/host/win32/started_from_explorer.h"
#include "platform/log_place.h"

namespace platform {

namespace {

// %LOCALAPPDATA%\Tanvek, made when missing; empty, with the reason in error, when it cannot be.
std::wstring LocalAppDataFolder(std::string& error) {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) {
    error = "LOCALAPPDATA is not set";
    return {};
  }
  const std::wstring folder = std::wstring(base, n) + L"\\Tanvek";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    error = "cannot make the folder Tanvek in LOCALAPPDATA (error " +
            std::to_string(GetLastError()) + ")";
    return {};
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = "Tanvek in LOCALAPPDATA is not a folder";
    return {};
  }
  return folder;
}

}  // namespace

// Departure: the original wrote log.txt in the root folder; started from Explorer, the game
// writes it in %LOCALAPPDATA%\Tanvek, where a player's program data belongs, and not beside the
// executable, which may be read-only or shared (the unpacked download's folder).
void PlaceLog() {
  if (!win32::StartedFromExplorer()) return;
  std::string error;
  const std::wstring folder = LocalAppDataFolder(error);
  if (!folder.empty()) {
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, folder.c_str(), static_cast<int>(folder.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), static_cast<int>(folder.size()),
                                        utf8.data(), size, nullptr, nullptr) == size) {
      win32::KeepLogIn(utf8);
      return;
    }
    error = "cannot name the folder Tanvek in LOCALAPPDATA";
  }
  std::fprintf(stderr, "tanvek: %s; the log goes to log.txt in the current folder\n",
               error.c_str());
}

}  // namespace platform
