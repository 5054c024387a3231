// The core's folder and the log's on Windows: the module that holds our code, found by an
// address in it.
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/host/win32/log_folder.h"
#include "platform/libretro/core_folder.h"

namespace platform::libretro {

std::string CoreFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&CoreFolder), &module)) {
    return {};
  }
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  const std::u8string folder = std::filesystem::path(name).parent_path().generic_u8string();
  return std::string(folder.begin(), folder.end());
}

bool MakeFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path(reinterpret_cast<const char8_t*>(folder.c_str()));
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

bool KeepLogInFolder(const std::string& folder, std::string& cause) {
  (void)cause;
  win32::KeepLogIn(folder);
  return true;
}

// Windows' log knows no folder without a log; it stays in the current folder.
void KeepNoLogFile(const std::string& cause) { (void)cause; }

}  // namespace platform::libretro
