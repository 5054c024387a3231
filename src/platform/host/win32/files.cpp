// Files on Windows (host.h's OpenRegularFileToRead and files.h's CreateLogFile): regular disk
// files only, never a device or a pipe, and for the log never through a link nor the log that a
// running game has open; the Windows calls are in api_files.cpp.
#include "platform/files.h"

#include <cstdio>
#include <string>

#include "platform/host/host.h"
#include "platform/host/win32/api.h"
#include "platform/host/win32/log_folder.h"

namespace platform {

namespace {

// The folder PlaceLog named, with its separator; empty for the current folder.
std::string logFolder;

}  // namespace

void win32::KeepLogIn(const std::string& folder) { logFolder = folder + "\\"; }

// The log goes to the current folder, as the Windows game is one folder wherever it is unpacked,
// or to the folder PlaceLog named (started from Explorer).
std::FILE* CreateLogFile(const char* name, std::string& path, std::string& cause) {
  path = logFolder + name;
  bool inUse = false;
  std::FILE* stream = win32::CreateRegularFile(path, cause, inUse);
  if (stream != nullptr || !inUse) return stream;
  path = logFolder + SecondStartName(name);
  stream = win32::CreateRegularFile(path, cause, inUse);
  if (inUse) cause += ", as " + std::string(name) + " is";
  return stream;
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
