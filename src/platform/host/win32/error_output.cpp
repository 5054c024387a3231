// Where the game's messages go on Windows. The game is a GUI program (it opens no console
// window of its own), and a GUI program's standard output and error lead nowhere unless its
// starter gave it some. So, before main:
//   - when standard error already leads somewhere (a file, a pipe, or a console handed down,
//     as when started from a terminal under Wine, or with its output redirected), it is kept;
//   - otherwise, when the program was started from a console (cmd.exe, PowerShell), standard
//     output and error are attached to that console;
//   - otherwise (started from Explorer or a shortcut) both are gathered in temporary files,
//     and when the program ends, whatever was written (a bad option, a missing picture,
//     --help) is shown in one message box, and the files removed.
// Linked into the game alone; test programs are console programs and keep their streams.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/win32/started_from_explorer.h"

namespace {

bool fromExplorer = false;

constexpr wchar_t kTitle[] = L"Tanvek";

// The files standard output and error are gathered in until exit.
std::wstring gatheredOutput;
std::wstring gatheredError;

bool LeadsSomewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The whole of a gathered file, which is then removed.
std::string TakeFile(const std::wstring& path) {
  std::string text;
  if (FILE* file = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    size_t got = 0;
    // Enough for any message box.
    while (text.size() < 16384 && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      text.append(buffer, got);
    }
    std::fclose(file);
  }
  DeleteFileW(path.c_str());
  return text;
}

// The folder that holds the program, in UTF-8 and with its final backslash.
std::string ProgramFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring folder(path, n);
  folder.resize(folder.rfind(L'\\') + 1);
  const int size = WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), narrow.data(),
                      size, nullptr, nullptr);
  return narrow;
}

// A player who double-clicks tanvek.exe inside the zip starts a copy that Explorer extracted
// alone, to a temporary folder, without the pictures: the box says where the game looked and
// what to do.
std::string ForPlayer(const std::string& text) {
  if (text.find("Cannot load ") == std::string::npos ||
      text.find(": not found") == std::string::npos) {
    return text;
  }
  return text +
         "\n\nThe game looks for its pictures (heli.bmp, font.bmp, grass.bmp, explosion.bmp) "
         "in the folder that holds tanvek.exe: " +
         ProgramFolder() +
         "\nWhen you started tanvek.exe from inside the zip, extract the whole zip first "
         "(right-click it, Extract All...) and start tanvek.exe in the extracted folder.";
}

void ShowGathered() {
  std::fclose(stdout);
  std::fclose(stderr);
  std::string text = TakeFile(gatheredOutput) + TakeFile(gatheredError);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  text = ForPlayer(text);
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  MessageBoxW(nullptr, wide.c_str(), kTitle, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

// A new empty file of our own in the user's temporary folder.
std::wstring TemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(folder, L"tvk", 0, path) == 0) return {};
  return path;
}

// Points standard output and error at files of their own, shown in a message box at exit.
bool Gather(const std::wstring& path, FILE* stream, int number) {
  if (path.empty()) return false;
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_BINARY);
  if (fd < 0) return false;
  const bool given = fd == number || _dup2(fd, number) == 0;
  if (fd != number) _close(fd);
  if (!given) return false;
#ifdef _UCRT
  return _wfreopen(path.c_str(), L"ab", stream) != nullptr;
#else
  // msvcrt leaves a stream that had no handle at start without a descriptor (-2), and will
  // neither reopen nor write it: it writes once it names the descriptor just made.
  if (stream->_file < 0) stream->_file = number;
  return true;
#endif
}

void GatherOutput() {
  gatheredOutput = TemporaryFile();
  gatheredError = TemporaryFile();
  if (!Gather(gatheredOutput, stdout, 1) || !Gather(gatheredError, stderr, 2)) return;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::atexit(ShowGathered);
}

struct ErrorOutput {
  ErrorOutput() {
    if (LeadsSomewhere(STD_ERROR_HANDLE)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      if (!LeadsSomewhere(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
      std::freopen("CONOUT$", "w", stderr);
      return;
    }
    fromExplorer = true;
    GatherOutput();
  }
};

const ErrorOutput errorOutput;

}  // namespace

bool platform::win32::StartedFromExplorer() { return fromExplorer; }
