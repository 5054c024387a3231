// Starting a program from a test of the Windows build (CreateProcessW): a program of the build
// runs inside the same Wine, or Windows, as the test itself.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace windows_test {

inline std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// One argument as the C runtime of the started program splits its command line again: in
// quotes when it holds a space, a tab or a quote, each quote escaped, and each run of
// backslashes before a quote (or before the closing quote) doubled.
inline std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Runs exe with args in folder dir, with XDG_RUNTIME_DIR set to dir/run (the scope of its
// single-instance objects) and standard error into dir/stderr.txt. The exit code, or -1 when
// it could not be started or did not end within a minute.
inline int RunIn(const std::filesystem::path& dir, const std::string& exe,
                 const std::vector<std::string>& args) {
  std::error_code ignored;
  std::filesystem::create_directory(dir / "run", ignored);
  std::wstring commandLine = Quote(Wide(exe));
  for (const std::string& a : args) commandLine += L" " + Quote(Wide(a));

  // This process's environment with XDG_RUNTIME_DIR replaced.
  std::wstring environment;
  const std::wstring runtime = L"XDG_RUNTIME_DIR=" + (dir / "run").wstring();
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != 0; entry += wcslen(entry) + 1) {
      if (_wcsnicmp(entry, L"XDG_RUNTIME_DIR=", 16) != 0) environment += entry + std::wstring(1, 0);
    }
    FreeEnvironmentStringsW(block);
  }
  environment += runtime + std::wstring(1, 0);
  environment += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE errorFile = CreateFileW((dir / "stderr.txt").wstring().c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                               0, nullptr);
  if (errorFile == INVALID_HANDLE_VALUE || nothing == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = nothing;
  startup.hStdError = errorFile;
  PROCESS_INFORMATION process{};
  const std::wstring folder = dir.wstring();
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.c_str(), &startup,
                     &process);
  CloseHandle(errorFile);
  CloseHandle(nothing);
  if (!started) return -1;
  CloseHandle(process.hThread);
  int code = -1;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  return code;
}

}  // namespace windows_test
