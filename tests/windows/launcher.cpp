// Starts a program as Explorer starts a GUI program: no console and no standard handles. It
// then waits for the program to end; a message box that the program shows meanwhile (a dialog
// titled "Tanvek") is read and answered with OK, as a player would.
//   launcher PROGRAM [ARGUMENT...]
// Prints, one line each: "box: " and each line of a message box's text, then "exit N" with
// the program's exit code. Exits with 0 once the program has ended, 1 when it could not be
// started or did not end within a minute.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_in.h"

namespace {

struct Search {
  DWORD process;
  HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  Search& search = *reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t title[64] = {};
  wchar_t kind[64] = {};
  GetWindowTextW(window, title, 64);
  GetClassNameW(window, kind, 64);
  if (owner == search.process && IsWindowVisible(window) && std::wstring(title) == L"Tanvek" &&
      std::wstring(kind) == L"#32770") {
    search.box = window;
    return FALSE;
  }
  return TRUE;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                      nullptr, nullptr);
  return narrow;
}

BOOL CALLBACK PrintStatic(HWND child, LPARAM) {
  wchar_t kind[64] = {};
  GetClassNameW(child, kind, 64);
  if (std::wstring(kind) != L"Static") return TRUE;
  const int length = GetWindowTextLengthW(child);
  if (length <= 0) return TRUE;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(child, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  std::string lines = Narrow(text);
  size_t start = 0;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("box: %s\n", line.c_str());
    start = end + 1;
  }
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: launcher PROGRAM [ARGUMENT...]\n");
    return 1;
  }
  std::wstring commandLine = windows_test::Quote(argv[1]);
  for (int i = 2; i < argc; ++i) commandLine += L" " + windows_test::Quote(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "launcher: cannot start the program (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  CloseHandle(process.hThread);
  const ULONGLONG deadline = GetTickCount64() + 60000;
  bool answered = false;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.hProcess, 1);
      std::fprintf(stderr, "launcher: the program did not end within a minute\n");
      return 1;
    }
    if (answered) continue;
    Search search{process.dwProcessId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr) continue;
    EnumChildWindows(search.box, PrintStatic, 0);
    std::fflush(stdout);
    PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    answered = true;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  std::printf("exit %lu\n", static_cast<unsigned long>(code));
  return 0;
}
