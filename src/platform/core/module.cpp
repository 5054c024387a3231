// GetModuleFileNameW: the executable's real path, spelt as the device spells paths.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/core_internal.h"
#include "platform/core/paths.h"
#include "platform/driver.h"

namespace platform {

namespace {

std::string pathForTests;

// The resolved path of the running executable, or empty when the host will not say.
std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

void SetModulePathForTests(const std::string& hostPath) { pathForTests = hostPath; }

namespace internal {
void ResetModule() { pathForTests.clear(); }
}  // namespace internal

}  // namespace platform

// When the buffer is too small the name is cut to size - 1 characters and terminated, the
// result is size and the last error ERROR_INSUFFICIENT_BUFFER: desktop Win32's rule, whose
// result tells a cut name (== size) from a whole one (< size). (The device returned the
// number of characters copied, so a cut name looked whole.)
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr && module != platform::ProcessInstance()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::string host =
      platform::pathForTests.empty() ? platform::ExecutablePath() : platform::pathForTests;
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
