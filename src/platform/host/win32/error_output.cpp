// Where the game's messages go on Windows. The game is a GUI program (it opens no console
// window of its own), and a GUI program's standard output and error lead nowhere unless its
// starter gave it some. So, before main:
//   - when standard error already leads somewhere (a file, a pipe, or a console handed down,
//     as when started from a terminal under Wine, or with its output redirected), it is kept;
//   - otherwise, when the program was started from a console (cmd.exe, PowerShell), standard
//     output and error are attached to that console;
//   - otherwise (started from Explorer or a shortcut) both are gathered, and when the program
//     ends, whatever was written (a bad option, a missing picture, --help) is shown in one
//     message box.
// Linked into the game alone; test programs are console programs and keep their streams.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr wchar_t kTitle[] = L"Tanvek";

HANDLE reader = nullptr;       // the thread that gathers what is written
HANDLE gatheredEnd = nullptr;  // the pipe's end it reads
std::string gathered;

bool LeadsSomewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

DWORD WINAPI Gather(void*) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(gatheredEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    // Enough for any message box; the rest is dropped, but still read, so writers never block.
    if (gathered.size() < 16384) gathered.append(buffer, got);
  }
  return 0;
}

void ShowGathered() {
  std::fflush(stdout);
  std::fflush(stderr);
  // Closing the last write ends lets the reader see the end of the pipe.
  _close(1);
  _close(2);
  WaitForSingleObject(reader, INFINITE);
  CloseHandle(reader);
  CloseHandle(gatheredEnd);
  while (!gathered.empty() && (gathered.back() == '\n' || gathered.back() == '\r')) {
    gathered.pop_back();
  }
  if (gathered.empty()) return;
  const int n = MultiByteToWideChar(CP_UTF8, 0, gathered.data(),
                                    static_cast<int>(gathered.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, gathered.data(), static_cast<int>(gathered.size()), text.data(),
                      n);
  MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

// Points standard output and error at a pipe whose other end a thread reads until exit.
bool GatherOutput() {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return false;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return false;
  }
  gatheredEnd = readEnd;
  reader = CreateThread(nullptr, 0, Gather, nullptr, 0, nullptr);
  if (reader == nullptr) {
    _close(fd);
    CloseHandle(readEnd);
    return false;
  }
  _dup2(fd, 1);
  _dup2(fd, 2);
  _close(fd);
  // Unbuffered, as standard error is: nothing waits in a buffer at exit.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::atexit(ShowGathered);
  return true;
}

struct ErrorOutput {
  ErrorOutput() {
    if (LeadsSomewhere(STD_ERROR_HANDLE)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!LeadsSomewhere(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
      std::freopen("CONOUT$", "w", stderr);
      return;
    }
    GatherOutput();
  }
};

const ErrorOutput errorOutput;

}  // namespace
