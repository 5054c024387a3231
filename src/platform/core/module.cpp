// GetModuleFileNameW: the executable's real path, spelt as the device spells paths.
#include <string>

#include "platform/core/core_internal.h"
#include "platform/core/paths.h"
#include "platform/host/host.h"
#include "platform/testing.h"

namespace platform {

namespace {

std::string pathForTests;

}  // namespace

void SetModulePathForTests(const std::string& hostPath) { pathForTests = hostPath; }

namespace internal {
void ResetModule() { pathForTests.clear(); }
}  // namespace internal

}  // namespace platform

// Departure: the device returned the number of characters copied, so a name cut to fit the
// buffer looked whole; we follow desktop Win32's rule, whose result tells a cut name (== size)
// from a whole one (< size): when the buffer is too small the name is cut to size - 1
// characters and terminated, the result is size and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr && module != platform::ProcessInstance()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::string host =
      platform::pathForTests.empty() ? platform::host::ExecutablePath() : platform::pathForTests;
  if (host.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::u16string path = platform::PlatformPath(host);
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    path.copy(fileName, path.size());
    fileName[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  path.copy(fileName, size - 1);
  fileName[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
