// What the test programs share: a private folder per test for the files a run leaves behind
// (log.txt, the single-instance lock and endpoint), reading a file whole, and the log of a
// normal run on the usual device.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "posix_compat.h"

namespace test_support {

namespace fs = std::filesystem;

// A new folder base/prefix-XXXXXX, readable by this user only; empty when it cannot be made.
inline fs::path MakeTempDir(const fs::path& base, const std::string& prefix) {
  std::string pattern = (base / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// The whole of a file; empty when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A private folder for one test under the system's temporary folder, removed with everything in
// it when the sandbox goes:
//   root()/cwd  the working folder while the sandbox lives, where log.txt lands
//   root()/run  XDG_RUNTIME_DIR while the sandbox lives, for the single-instance lookup
// The previous working folder and XDG_RUNTIME_DIR come back with its destruction, so that tests
// running in parallel processes never meet and tests in one process never see each other's.
class Sandbox {
 public:
  explicit Sandbox(const std::string& prefix) {
    std::error_code error;
    previousCwd_ = fs::current_path(error);
    if (const char* runtime = getenv("XDG_RUNTIME_DIR")) previousRuntime_ = runtime;
    root_ = MakeTempDir(fs::temp_directory_path(), prefix);
    if (root_.empty()) return;
    ok_ = fs::create_directory(cwd(), error) && fs::create_directory(run(), error);
    if (!ok_) return;
    // A runtime directory is the user's alone; the platform refuses one that is not.
    fs::permissions(run(), fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) ok_ = false;
    if (!ok_) return;
    fs::current_path(cwd(), error);
    ok_ = !error && setenv("XDG_RUNTIME_DIR", run().string().c_str(), 1) == 0;
  }
  ~Sandbox() {
    std::error_code error;
    if (!previousCwd_.empty()) fs::current_path(previousCwd_, error);
    if (previousRuntime_) {
      setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    if (!root_.empty()) fs::remove_all(root_, error);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Whether the folders were made and the working folder and runtime folder set.
  bool ok() const { return ok_; }
  const fs::path& root() const { return root_; }
  fs::path cwd() const { return root_ / "cwd"; }
  fs::path run() const { return root_ / "run"; }

 private:
  fs::path root_;
  fs::path previousCwd_;
  std::optional<std::string> previousRuntime_;
  bool ok_ = false;
};

// The log of a start-up on the usual device up to its display properties, ...
inline constexpr char kPropertyLines[] =
    "InitOpening display...\n"
    "Display properties:\n"
    "Screen Width:240\n"
    "Screen Height: 320\n"
    "BPP: 16\n"
    "Format: 160\n";
// ... of the whole start-up, the display found standard ...
inline const std::string kNormalStart = std::string(kPropertyLines) + "Standard display\n";
// ... and of a whole run that ended by its quit message.
inline const std::string kNormalLog = kNormalStart + "Main loop stopped";

}  // namespace test_support
