#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sandbox.h"

namespace test_support {

TempDir::TempDir(const std::string& prefix) {
  // An empty XDG_RUNTIME_DIR (the package build clears it) names no folder: the folder made in
  // "" would be relative, and a link to a file in it would point nowhere.
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  path_ = MakeTempDir(base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path(),
                      prefix);
  if (path_.empty()) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
