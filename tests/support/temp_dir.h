// A temporary folder for one test, removed with its contents.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// A folder of its own under the test's runtime folder (XDG_RUNTIME_DIR, else the system's
// temporary folder), readable by this user only, removed with its contents.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "t");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // False when the folder could not be made (the constructor has failed the test then).
  bool ok() const { return !path_.empty(); }
  // The path of name inside the folder, as a string for the calls that take one.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
