// Output files written beside their name and renamed into place: what each kind of thing at the
// name, or a folder that refuses, gives; that a failure leaves no half file, no temporary file
// and the old file as it was; that a planted link or FIFO is replaced, never followed or waited
// on.
#include "platform/host/output_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "private_tmpfs.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using platform::host::OutputFile;
using test_support::ReadFile;

// The names in a folder.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool WriteAndCommit(OutputFile& file, const std::string& text, std::string& error) {
  std::fputs(text.c_str(), file.Stream());
  return file.Commit(error);
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.ok());
    dir_ = sandbox_.root() / "out";
    fs::create_directory(dir_);
  }

  test_support::Sandbox sandbox_{"tanvek-output"};
  fs::path dir_;
};

// What stands at the name, or around it, before the file is opened.
struct Case {
  const char* what;
  std::function<std::string(const fs::path& dir)> setUp;  // gives the path to write
  const char* cause;  // why it cannot be created; null when it can
};

TEST_F(OutputFileTest, WhatStandsAtTheName) {
  const Case cases[] = {
      {"nothing", [](const fs::path& dir) { return (dir / "new.txt").string(); }, nullptr},
      {"an old file",
       [](const fs::path& dir) {
         std::ofstream(dir / "old.txt") << "old contents, longer than the new\n";
         return (dir / "old.txt").string();
       },
       nullptr},
      {"a missing folder", [](const fs::path& dir) { return (dir / "no" / "x.txt").string(); },
       "no such folder"},
      {"a folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "folder");
         return (dir / "folder").string();
       },
       "it is a folder"},
      {"a name ending in a slash", [](const fs::path& dir) { return (dir / "").string(); },
       "it names a folder"},
#ifndef _WIN32
      {"a file where a folder should be",
       [](const fs::path& dir) {
         std::ofstream(dir / "plain") << "x";
         return (dir / "plain" / "x.txt").string();
       },
       "a part of its folder is not a folder"},
      {"a symbolic link to another's file",
       [](const fs::path& dir) {
         std::ofstream(dir.parent_path() / "victim") << "the victim's\n";
         fs::create_symlink(dir.parent_path() / "victim", dir / "link.txt");
         return (dir / "link.txt").string();
       },
       nullptr},
      {"a dangling symbolic link",
       [](const fs::path& dir) {
         fs::create_symlink(dir.parent_path() / "made-through-the-link", dir / "dangling.txt");
         return (dir / "dangling.txt").string();
       },
       nullptr},
      {"a FIFO nobody reads",
       [](const fs::path& dir) {
         mkfifo((dir / "fifo").c_str(), 0600);
         return (dir / "fifo").string();
       },
       nullptr},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    const std::string path = c.setUp(dir_);
    const std::set<std::string> before = Names(dir_);
    OutputFile file;
    std::string error;
    const bool opened = file.Open(path, error);
    if (c.cause != nullptr) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, path + ": cannot create: " + c.cause);
      EXPECT_EQ(Names(dir_), before) << "nothing left behind";
      continue;
    }
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(Names(dir_).size(), before.size() + 1) << "the temporary file beside the name";
    ASSERT_TRUE(WriteAndCommit(file, "new\n", error)) << error;
    EXPECT_EQ(ReadFile(path), "new\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "a file of its own";
    std::set<std::string> after = before;
    after.insert(fs::path(path).filename().string());
    EXPECT_EQ(Names(dir_), after) << "no temporary file left";
  }
#ifndef _WIN32
  // The links were replaced, never written through.
  EXPECT_EQ(ReadFile(sandbox_.root() / "victim"), "the victim's\n");
  EXPECT_FALSE(fs::exists(sandbox_.root() / "made-through-the-link"));
#endif
}

// Until the commit, and for good when it never comes, the old file stays as it was.
TEST_F(OutputFileTest, TheOldFileStaysUntilTheCommit) {
  const fs::path path = dir_ / "kept.txt";
  std::ofstream(path) << "old\n";
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path.string(), error)) << error;
    std::fputs("half of the new", file.Stream());
    std::fflush(file.Stream());
    EXPECT_EQ(ReadFile(path), "old\n");
  }
  EXPECT_EQ(ReadFile(path), "old\n") << "discarded with the writer";
  EXPECT_EQ(Names(dir_), std::set<std::string>{"kept.txt"});

  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path.string(), error)) << error;
  file.Discard();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Names(dir_), std::set<std::string>{"kept.txt"});
  EXPECT_FALSE(file.Commit(error)) << "nothing to commit once discarded";
}

// A rename that fails at the end (a folder came to stand at the name) removes the temporary
// file and leaves the folder alone.
TEST_F(OutputFileTest, AFailedRenameRemovesTheTemporaryFile) {
  const fs::path path = dir_ / "late.txt";
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path.string(), error)) << error;
  fs::create_directory(path);
  std::ofstream(path / "inside") << "x";
  EXPECT_FALSE(WriteAndCommit(file, "new\n", error));
  EXPECT_EQ(error, path.string() + ": cannot write: it is a folder");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"late.txt"});
  EXPECT_EQ(ReadFile(path / "inside"), "x");
}

#ifndef _WIN32

// A new file gets the mode any newly created file gets: 0666 less the umask.
TEST_F(OutputFileTest, ANewFileHasTheModeOfANewFile) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    const fs::path path = dir_ / ("mode-" + std::to_string(mask));
    OutputFile file;
    std::string error;
    const bool ok = file.Open(path.string(), error) && WriteAndCommit(file, "x", error);
    umask(previous);
    ASSERT_TRUE(ok) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  }
}

// A character device is written as it is, and a write it refuses is a failed commit.
TEST_F(OutputFileTest, ADeviceIsWrittenAsItIs) {
  struct Device {
    const char* path;
    bool written;
  };
  for (const Device& device : {Device{"/dev/null", true}, Device{"/dev/full", false}}) {
    SCOPED_TRACE(device.path);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(device.path, error)) << error;
    EXPECT_EQ(WriteAndCommit(file, "bytes\n", error), device.written);
    if (!device.written) {
      EXPECT_EQ(error, std::string(device.path) + ": cannot write: No space left on device");
    }
    struct stat st {};
    ASSERT_EQ(lstat(device.path, &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device";
  }
}

// A folder the player may not write: for root, whom no mode stops, a read-only file system.
TEST_F(OutputFileTest, AFolderThatCannotBeWritten) {
  const fs::path folder = dir_ / "locked";
  fs::create_directory(folder);
  const std::string path = (folder / "x.txt").string();
  auto check = [&path](const char* cause) {
    OutputFile file;
    std::string error;
    if (file.Open(path, error)) return 1;
    if (error != path + ": cannot create: " + cause) {
      std::fprintf(stderr, "the message: %s\n", error.c_str());
      return 2;
    }
    return 0;
  };
  if (geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(check("Permission denied"), 0);
    fs::permissions(folder, fs::perms::owner_all);
    return;
  }
  const int result =
      test_support::WithPrivateTmpfs(folder, "ro", [&] { return check("Read-only file system"); });
  if (result == test_support::kNoPrivateTmpfs) {
    GTEST_SKIP() << "running as root, whom a folder's mode does not stop, and no read-only "
                    "tmpfs could be mounted in a private mount namespace";
  }
  EXPECT_EQ(result, 0);
}

// A full disk: the commit fails with the cause, the temporary file goes, the old file stays.
TEST_F(OutputFileTest, AFullDisk) {
  const fs::path folder = dir_ / "small";
  fs::create_directory(folder);
  const int result = test_support::WithPrivateTmpfs(folder, "size=64k", [&folder] {
    const fs::path path = folder / "frames.txt";
    std::ofstream(path) << "old\n";
    std::ofstream(folder / "filler") << std::string(256 * 1024, 'x');  // fills it
    OutputFile file;
    std::string error;
    if (!file.Open(path.string(), error)) return 1;
    const bool committed = WriteAndCommit(file, std::string(64 * 1024, 'y'), error);
    const bool kept =
        ReadFile(path) == "old\n" && Names(folder) == std::set<std::string>{"filler", "frames.txt"};
    if (committed || error != path.string() + ": cannot write: No space left on device" || !kept) {
      std::fprintf(stderr, "committed %d, kept %d, message: %s\n", committed, kept, error.c_str());
      return 2;
    }
    return 0;
  });
  if (result == test_support::kNoPrivateTmpfs) {
    GTEST_SKIP() << "no small tmpfs could be mounted in a private mount namespace (that needs "
                    "root); the full-stream case is ADeviceIsWrittenAsItIs with /dev/full";
  }
  EXPECT_EQ(result, 0);
}

#endif

// "-" is standard output: written in place, and named so in messages.
TEST_F(OutputFileTest, StandardOutput) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open("-", error)) << error;
  EXPECT_EQ(file.Stream(), stdout);
  EXPECT_EQ(file.Path(), "standard output");
  EXPECT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(Names(dir_), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(sandbox_.cwd() / "-"));
}

}  // namespace
