// The Windows side of the win32 host services (see api.h) that say who and where we are: the
// executable's path, the user's logon session, error messages, and the named mutex that marks
// a running game.
#include <windows.h>

#include "platform/host/win32/api.h"
// After windows.h, which it builds on.
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/host/win32/api_windows.h"

namespace platform::win32 {

namespace {

// The SID of the user a process token belongs to, as text; empty when unknown.
std::string TokenUserSid(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const TOKEN_USER* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(user->User.Sid, &text)) return {};
  std::string sid = Narrow(text, wcslen(text));
  LocalFree(text);
  return sid;
}

std::wstring MutexName(const std::string& name) { return L"Local\\" + Wide(name); }

}  // namespace

std::string ProcessUserSid(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  UniqueHandle owned(token);
  return TokenUserSid(token);
}

std::string OurSid() {
  static const std::string sid = ProcessUserSid(GetCurrentProcess());
  return sid;
}

std::string ModuleFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      std::string path = Narrow(buffer.data(), n);
      for (char& c : path) {
        if (c == '\\') c = '/';
      }
      return path;
    }
    // Cut to the buffer: try again with more room, up to the longest path Windows has.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string SessionScope() {
  DWORD session = 0;
  if (OurSid().empty() || !ProcessIdToSessionId(GetCurrentProcessId(), &session)) return {};
  return OurSid() + "." + std::to_string(session);
}

std::string ErrorText(uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n > 0 ? Narrow(text, n) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "error " + std::to_string(code);
  return message;
}

NamedMutex::Result NamedMutex::Create(const std::string& name, std::unique_ptr<NamedMutex>& mutex,
                                      uint32_t& error) {
  HANDLE handle = CreateMutexW(nullptr, FALSE, MutexName(name).c_str());
  error = GetLastError();
  if (handle == nullptr) return Result::Failed;
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    return Result::Exists;
  }
  mutex.reset(new NamedMutex(handle));
  return Result::Created;
}

bool NamedMutex::Exists(const std::string& name) {
  HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, MutexName(name).c_str());
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(handle);
  return true;
}

NamedMutex::~NamedMutex() { CloseHandle(handle_); }

}  // namespace platform::win32
