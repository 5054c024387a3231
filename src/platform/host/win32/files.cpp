// Files on Windows (host.h's OpenRegularFileToRead and files.h's CreateRegularFile): regular
// disk files only, never a device or a pipe, and for the log never through a link; the Windows
// calls are in api.cpp.
#include "platform/files.h"

#include <cstdio>
#include <string>

#include "platform/host/host.h"
#include "platform/host/win32/api.h"

namespace platform {

std::FILE* CreateRegularFile(const char* name, std::string& cause) {
  return win32::CreateRegularFile(name, cause);
}

namespace host {

std::FILE* OpenRegularFileToRead(const std::string& path, int64_t& size, DWORD& error) {
  uint32_t code = ERROR_OPEN_FAILED;
  std::FILE* file = win32::OpenRegularFileToRead(path, size, code);
  if (file == nullptr) error = code;
  return file;
}

}  // namespace host

}  // namespace platform
