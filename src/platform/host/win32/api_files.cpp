// The Windows side of the win32 host services (see api.h) that open and write files: regular
// files to read, the log's file, and outputs written beside their name and moved into place.
#include <windows.h>

#include "platform/host/win32/api.h"
// After windows.h, which they build on.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/host/win32/api_windows.h"

namespace platform::win32 {

namespace {

// The last-error code of a failed CreateFileW, as host.h's OpenRegularFileToRead gives it: one of
// the few codes the POSIX host can tell apart too.
uint32_t OpenError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return ERROR_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ERROR_PATH_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return ERROR_ACCESS_DENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_PIPE_BUSY:  // a named pipe: not a file at all
    case ERROR_BAD_DEVICE:
      return ERROR_BAD_FILE_TYPE;
    default:
      return ERROR_OPEN_FAILED;
  }
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A C stream over the open handle, which it then owns; null (the handle closed) when the C
// library cannot make one.
std::FILE* StreamOver(HANDLE handle, int flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

std::FILE* OpenRegularFileToRead(const std::string& path, int64_t& size, uint32_t& error) {
  // Backup semantics let a folder open too, so that it is told apart by its attributes rather
  // than by a refusal that could mean anything.
  const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenError(GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    error = ERROR_BAD_FILE_TYPE;
    return nullptr;
  }
  std::FILE* file = StreamOver(handle, _O_RDONLY, "rb");
  if (file == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  size =
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  return file;
}

std::FILE* CreateRegularFile(const std::string& path, std::string& cause, bool& inUse) {
  inUse = false;
  const std::wstring name = Wide(path);
  // OPEN_ALWAYS rather than CREATE_ALWAYS: nothing is emptied before it has been looked at.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused. Shared for reading
  // only, so that while this handle is open another run's open for writing fails (a sharing
  // violation) before it has emptied anything.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      inUse = true;
      cause = "it is in use by another run of the game";
      return nullptr;
    }
    cause = error == ERROR_ACCESS_DENIED && IsFolder(name) ? "it is a folder" : ErrorText(error);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    cause = "it is a device, not a regular file";
  } else if (!GetFileInformationByHandle(handle, &info)) {
    cause = ErrorText(GetLastError());
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    cause = "it is a folder";
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const bool link =
        GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
    cause = link ? "it is a symbolic link" : "it is a reparse point, not a regular file";
  } else if (!SetEndOfFile(handle)) {  // the handle stands at the start
    cause = ErrorText(GetLastError());
  } else {
    std::FILE* stream = StreamOver(handle, _O_WRONLY, "wb");
    if (stream == nullptr) cause = "out of memory";
    return stream;
  }
  CloseHandle(handle);
  return nullptr;
}

namespace {

// Different in every call and every process, for the names of temporary files.
uint64_t Unique() {
  static uint64_t counter = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  uint64_t value = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                   static_cast<uint64_t>(now.QuadPart) ^ (++counter * 0x9E3779B97F4A7C15ull);
  value ^= value >> 31;
  value *= 0xBF58476D1CE4E5B9ull;
  value ^= value >> 27;
  return value;
}

}  // namespace

std::FILE* CreateOutput(const std::string& path, std::string& temporary, std::string& cause) {
  const size_t cut = path.find_last_of("/\\:");
  const std::string folder = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty()) {
    cause = "it names a folder";
    return nullptr;
  }
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool reparse =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (attributes != INVALID_FILE_ATTRIBUTES && !reparse &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    cause = "it is a folder";
    return nullptr;
  }
  if (!reparse) {
    // Only a device is kept open here: a file at the name is left as it is until the move.
    const HANDLE existing =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
      if (GetFileType(existing) == FILE_TYPE_CHAR) {
        std::FILE* stream = StreamOver(existing, _O_WRONLY, "wb");
        if (stream == nullptr) cause = "out of memory";
        return stream;
      }
      CloseHandle(existing);
    }
  }
  const std::string prefix = folder + "." + name.substr(0, 200) + ".tmp-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(Unique()));
    const std::string candidate = prefix + suffix;
    const HANDLE handle =
        CreateFileW(Wide(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      cause = error == ERROR_PATH_NOT_FOUND ? "no such folder" : ErrorText(error);
      return nullptr;
    }
    std::FILE* stream = StreamOver(handle, _O_WRONLY, "wb");
    if (stream == nullptr) {
      DeleteFileW(Wide(candidate).c_str());
      cause = "out of memory";
      return nullptr;
    }
    temporary = candidate;
    return stream;
  }
  cause = "no free name for a temporary file beside it";
  return nullptr;
}

bool SyncOutput(std::FILE* stream, std::string& cause) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || FlushFileBuffers(handle)) return true;
  cause = ErrorText(GetLastError());
  return false;
}

bool MoveOutputIntoPlace(const std::string& temporary, const std::string& path,
                         std::string& cause) {
  const std::wstring target = Wide(path);
  if (MoveFileExW(Wide(temporary).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = GetLastError();
  cause = IsFolder(target) ? "it is a folder" : ErrorText(error);
  return false;
}

void RemoveOutput(const std::string& temporary) { DeleteFileW(Wide(temporary).c_str()); }

}  // namespace platform::win32
