// The player's state folder: where it is, from XDG_STATE_HOME, HOME or the password database,
// how it is made, when it counts as the player's own, and the installed game's log in it.
#include "platform/state_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/host/linux/log_folder.h"
#include "platform/log_place.h"
#include "platform_fixture.h"
#include "sandbox.h"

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

// Only a folder of the player's own is used, and it is opened as what was checked: a link to
// elsewhere, a folder of another user's or one that others may write is refused with its name.
TEST(StateFolder, OnlyThePlayersOwnFolderIsOpened) {
  TempDir dir;
  const fs::path state = dir.path() / "state";
  const fs::path tanvek = state / "tanvek";
  const fs::path elsewhere = dir.path() / "elsewhere";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* error;  // after the folder's name; empty: the folder is used
  };
  const Case cases[] = {
      {"made afresh", [] {}, ""},
      {"there already, others may look",
       [&] {
         fs::create_directories(tanvek);
         chmod(tanvek.c_str(), 0755);
       },
       ""},
      {"a link to a folder elsewhere",
       [&] {
         fs::create_directories(state);
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, tanvek);
       },
       " is a symbolic link, not a folder of its own"},
      {"open to the group's writing",
       [&] {
         fs::create_directories(tanvek);
         chmod(tanvek.c_str(), 0770);
       },
       " can be written by other users"},
      {"open to everyone's writing",
       [&] {
         fs::create_directories(tanvek);
         chmod(tanvek.c_str(), 01777);
       },
       " can be written by other users"},
      {"another user's",
       [&] {
         fs::create_directories(tanvek);
         chmod(tanvek.c_str(), 0700);
         if (chown(tanvek.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
       },
       " belongs to another user"},
  };
  ScopedEnv xdg("XDG_STATE_HOME", state.c_str());
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's" && geteuid() != 0) {
      std::printf("skipped: %s needs root\n", c.what);
      continue;
    }
    SCOPED_TRACE(c.what);
    fs::remove_all(state);
    fs::remove_all(elsewhere);
    c.prepare();
    std::string folder, error;
    const int fd = platform::OpenStateFolder(folder, error);
    EXPECT_EQ(folder, tanvek.string());
    if (std::string(c.error).empty()) {
      EXPECT_GE(fd, 0) << error;
      struct stat st {};
      EXPECT_EQ(fstat(fd, &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(error, tanvek.string() + c.error);
    }
    if (fd >= 0) close(fd);
  }
}

// The installed game's log (PlaceLog of log_in_state_folder.cpp): in the state folder, with mode
// 0600, while the current folder stays where it was; and when the folder cannot be used, no log
// at all, never a file somewhere else, such as one of the player's called log.txt in the current
// folder.
class StateFolderLog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.ok()); }
  void TearDown() override { platform::host::KeepLogHere(); }

  // What the log's first write would get, written through when it opened.
  bool Create(const char* text, std::string& path, std::string& cause) {
    std::FILE* file = platform::CreateLogFile("log.txt", path, cause);
    if (file == nullptr) return false;
    std::fputs(text, file);
    std::fclose(file);
    return true;
  }

  test_support::Sandbox sandbox_{"tanvek-state-log"};
};

TEST_F(StateFolderLog, TheLogGoesToTheStateFolderAndTheCurrentFolderStays) {
  const fs::path state = sandbox_.root() / "state";
  ScopedEnv xdg("XDG_STATE_HOME", state.c_str());
  const fs::path here = fs::current_path();
  platform::PlaceLog();
  EXPECT_EQ(fs::current_path(), here);
  std::string path, cause;
  ASSERT_TRUE(Create("Init", path, cause)) << cause;
  EXPECT_EQ(path, (state / "tanvek" / "log.txt").string());
  EXPECT_EQ(test_support::ReadFile(state / "tanvek" / "log.txt"), "Init");
  EXPECT_EQ(ModeOf(state / "tanvek" / "log.txt"), 0600u);
  EXPECT_FALSE(fs::exists("log.txt"));
}

TEST_F(StateFolderLog, NoLogWhenTheStateFolderCannotBeUsed) {
  const fs::path root = sandbox_.root();
  const fs::path elsewhere = root / "elsewhere";
  struct Case {
    const char* what;
    fs::path stateHome;
    std::function<void()> prepare;
    std::string cause;
  };
  const Case cases[] = {
      {"a file in the way", root / "file", [&] { std::ofstream(root / "file") << "x"; },
       (root / "file").string() + " is not a folder"},
      {"a link to elsewhere", root / "linked",
       [&] {
         fs::create_directories(root / "linked");
         fs::create_directory(elsewhere);
         std::ofstream(elsewhere / "log.txt") << "a file of the player's";
         fs::create_directory_symlink(elsewhere, root / "linked" / "tanvek");
       },
       (root / "linked" / "tanvek").string() + " is a symbolic link, not a folder of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("log.txt") << "the player's own log.txt";
    c.prepare();
    ScopedEnv xdg("XDG_STATE_HOME", c.stateHome.c_str());
    platform::PlaceLog();
    std::string path, cause;
    EXPECT_FALSE(Create("Init", path, cause));
    EXPECT_EQ(path, (c.stateHome / "tanvek" / "log.txt").string());
    EXPECT_EQ(cause, c.cause + "; no log is kept");
    EXPECT_EQ(test_support::ReadFile("log.txt"), "the player's own log.txt");
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(test_support::ReadFile(elsewhere / "log.txt"), "a file of the player's");
    }
    platform::host::KeepLogHere();
  }
}

}  // namespace
