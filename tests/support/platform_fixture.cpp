#include "platform_fixture.h"

#include <stdlib.h>

#include <cstdio>

#include "sandbox.h"

namespace platform_test {

HWND MakeWindow(LPCWSTR className, LPCWSTR title, WNDPROC procedure) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);  // may already exist
  return CreateWindowExW(0, className, title, WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace platform_test

// Each test process gets a runtime directory of its own, so that single-instance endpoints of
// tests running in parallel never meet.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path dir =
      test_support::MakeTempDir(std::filesystem::temp_directory_path(), "tanvek-platform");
  if (dir.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("XDG_RUNTIME_DIR", dir.string().c_str(), 1);
  unsetenv("TANVEK_RUNTIME_BASE");
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}
