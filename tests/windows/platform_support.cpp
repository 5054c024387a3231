// The shared pieces of the platform tests (test_support.h) for the Windows build. Child, which
// starts helper programs over POSIX calls, is not here: the tests that use it (main_test.cpp,
// instance_test.cpp) are POSIX-only; the Windows build checks the entry point and single
// instance with the real game under Wine (tests/windows).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/host.h"
#include "posix_compat.h"
#include "sandbox.h"
#include "test_support.h"

namespace platform_test {

HWND MakeWindow(LPCWSTR className, LPCWSTR title, WNDPROC procedure) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);  // may already exist
  return CreateWindowExW(0, className, title, WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                         nullptr);
}

TempDir::TempDir(const std::string& prefix) {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  path_ = test_support::MakeTempDir(
      base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path(),
      prefix);
  if (path_.empty()) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path BuildDir() {
  return std::filesystem::path(platform::host::ExecutablePath()).parent_path();
}

}  // namespace platform_test

// Each test process gets a runtime folder of its own, which is also the scope of its
// single-instance objects, so that the windows of tests running in parallel never meet.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path dir =
      test_support::MakeTempDir(std::filesystem::temp_directory_path(), "tanvek-platform");
  if (dir.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("XDG_RUNTIME_DIR", dir.string().c_str(), 1);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}
