// Where the Windows game keeps its log: started from Explorer (or a shortcut), in the player's
// %LOCALAPPDATA%\Tanvek\, as the installed Linux game uses its state folder; started from a
// console, in the current folder, as the game in its build folder does (the tests rely on it).
//
// The log opens "log.txt" in the current folder on its first write and keeps the stream until
// the end. So the folder is entered only for that first, empty write, and the current folder is
// given back at once: relative file names of the options still mean the folder started in.
#include <windows.h>

#include <cstdio>
#include <string>

#include "log/log.h"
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
  wchar_t here[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, here);
  if (!folder.empty() && n > 0 && n <= MAX_PATH && SetCurrentDirectoryW(folder.c_str())) {
    LogText("");
    if (!SetCurrentDirectoryW(here)) {
      std::fprintf(stderr, "tanvek: cannot return to the current folder\n");
    }
    return;
  }
  if (error.empty()) error = "cannot enter the folder Tanvek in LOCALAPPDATA";
  std::fprintf(stderr, "tanvek: %s; the log goes to log.txt in the current folder\n",
               error.c_str());
}

}  // namespace platform
