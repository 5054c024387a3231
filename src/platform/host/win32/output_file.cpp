// Output files on Windows (host/output_file.h): the Windows calls are in api_files.cpp.
#include "platform/host/output_file.h"

#include <cstdio>
#include <string>

#include "platform/host/win32/api.h"

namespace platform::host::output {

// The caller must keep the name put in temporary: nothing is stored here between calls, and
// PutInPlace and Remove take it back.
std::FILE* Create(const std::string& path, std::string& temporary, std::string& cause) {
  return win32::CreateOutput(path, temporary, cause);
}

bool Sync(std::FILE* stream, std::string& cause) { return win32::SyncOutput(stream, cause); }

bool PutInPlace(const std::string& temporary, const std::string& path, std::string& cause) {
  return win32::MoveOutputIntoPlace(temporary, path, cause);
}

// Gives no result or cause, so a failed removal goes unreported to the caller.
void Remove(const std::string& temporary) { win32::RemoveOutput(temporary); }

}  // namespace platform::host::output
