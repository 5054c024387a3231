// The player's state folder: where it is, from XDG_STATE_HOME, HOME or the password database,
// and how it is made.
#include "platform/state_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "sandbox.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform_test::TempDir;

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The folder the function names, and that it made it, a folder of mode 0700, and each missing
// folder on the way.
TEST(StateFolder, MadeUnderXdgStateHomeWithTheMissingFoldersOnTheWay) {
  TempDir dir;
  const fs::path state = dir.path() / "a" / "b";
  ScopedEnv xdg("XDG_STATE_HOME", state.c_str());
  ScopedEnv home("HOME", (dir.path() / "home").c_str());
  const mode_t oldMask = umask(022);
  std::string folder, error;
  const bool made = platform::MakeStateFolder(folder, error);
  umask(oldMask);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(folder, (state / "tanvek").string());
  for (const fs::path& p : {dir.path() / "a", state, state / "tanvek"}) {
    EXPECT_TRUE(fs::is_directory(p)) << p;
    EXPECT_EQ(ModeOf(p), 0700u) << p;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "home")) << "HOME is not looked at";
}

TEST(StateFolder, TrailingSlashesAreDropped) {
  TempDir dir;
  ScopedEnv xdg("XDG_STATE_HOME", (dir.path().string() + "/state//").c_str());
  std::string folder, error;
  ASSERT_TRUE(platform::MakeStateFolder(folder, error)) << error;
  EXPECT_EQ(folder, (dir.path() / "state" / "tanvek").string());
  EXPECT_TRUE(fs::is_directory(folder));
}

// XDG_STATE_HOME must be absolute to count; unset, empty or relative, ~/.local/state is used.
TEST(StateFolder, DefaultsToLocalStateInHome) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/state"}) {
    TempDir dir;
    const fs::path home = dir.path() / "home";
    fs::create_directory(home);
    ScopedEnv xdg("XDG_STATE_HOME", value);
    ScopedEnv homeVar("HOME", (home.string() + "/").c_str());
    std::string folder, error;
    ASSERT_TRUE(platform::MakeStateFolder(folder, error)) << error;
    EXPECT_EQ(folder, (home / ".local" / "state" / "tanvek").string()) << (value ? value : "unset");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists("relative")) << "nothing made in the current folder";
  }
}

// Without HOME (or with a relative one) the home is the password database's. Only the path is
// asked for, so that nothing is made in the real home.
TEST(StateFolder, HomeFromThePasswordDatabaseWhenHomeIsUnset) {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/') {
    GTEST_SKIP() << "this user has no home in the password database";
  }
  const std::string home = entry->pw_dir;
  const std::string expected = (home == "/" ? "" : home) + "/.local/state/tanvek";
  ScopedEnv xdg("XDG_STATE_HOME", nullptr);
  for (const char* value : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
    ScopedEnv homeVar("HOME", value);
    std::string folder, error;
    ASSERT_TRUE(platform::StateFolderPath(folder, error)) << error;
    EXPECT_EQ(folder, expected);
  }
}

// A folder that is there already is used as it is.
TEST(StateFolder, AnExistingFolderIsLeftAsItIs) {
  TempDir dir;
  const fs::path tanvek = dir.path() / "tanvek";
  fs::create_directory(tanvek);
  fs::permissions(tanvek, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  std::ofstream(tanvek / "log.txt") << "an earlier run";
  ScopedEnv xdg("XDG_STATE_HOME", dir.path().c_str());
  std::string folder, error;
  ASSERT_TRUE(platform::MakeStateFolder(folder, error)) << error;
  EXPECT_EQ(folder, tanvek.string());
  EXPECT_EQ(ModeOf(tanvek), 0750u);
  EXPECT_EQ(test_support::ReadFile(tanvek / "log.txt"), "an earlier run");
}

// A link to a folder is a folder (homes are often linked together); a file is not.
TEST(StateFolder, FilesInTheWayAreNamed) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "linked");
  {
    ScopedEnv xdg("XDG_STATE_HOME", (dir.path() / "linked").c_str());
    std::string folder, error;
    ASSERT_TRUE(platform::MakeStateFolder(folder, error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.path() / "real" / "tanvek"));
  }
  std::ofstream(dir.path() / "file") << "x";
  // The file is named wherever it stands on the way.
  for (const fs::path& state : {dir.path() / "file", dir.path() / "file" / "below"}) {
    ScopedEnv xdg("XDG_STATE_HOME", state.c_str());
    std::string folder, error;
    EXPECT_FALSE(platform::MakeStateFolder(folder, error)) << state;
    EXPECT_EQ(error, (dir.path() / "file").string() + " is not a folder");
  }
  // The state folder's own place taken by a file.
  fs::create_directory(dir.path() / "taken");
  std::ofstream(dir.path() / "taken" / "tanvek") << "x";
  ScopedEnv xdg("XDG_STATE_HOME", (dir.path() / "taken").c_str());
  std::string folder, error;
  EXPECT_FALSE(platform::MakeStateFolder(folder, error));
  EXPECT_EQ(error, (dir.path() / "taken" / "tanvek").string() + " is not a folder");
}

// A folder that cannot be made, even by root: the message names it and the cause.
TEST(StateFolder, AFolderThatCannotBeMadeIsNamed) {
  ScopedEnv xdg("XDG_STATE_HOME", "/proc/self/tanvek-state");
  std::string folder, error;
  EXPECT_FALSE(platform::MakeStateFolder(folder, error));
  EXPECT_EQ(error.rfind("cannot make the folder /proc/self/tanvek-state: ", 0), 0u) << error;
}

}  // namespace
