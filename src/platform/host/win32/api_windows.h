// What the Windows side of the win32 host services (api_session.cpp, api_pipe.cpp,
// api_files.cpp) share: UTF-8 and UTF-16 text, owned handles, and who the user is. Included
// only by those files, after <windows.h>.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace platform::win32 {

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

inline std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), n, nullptr,
                      nullptr);
  return narrow;
}

struct HandleCloser {
  void operator()(void* handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The SID of the user a process belongs to, as text; empty when unknown (api_session.cpp).
std::string ProcessUserSid(HANDLE process);
// Ours, looked up once.
std::string OurSid();

}  // namespace platform::win32
