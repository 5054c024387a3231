// Opening a picture: only a regular file is read, without waiting on a FIFO or a device; each
// refusal leaves a last-error code that names its cause; and the declared size can be read
// from the headers before anything is decoded.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "loader_helpers.h"
#include "platform/bitmap_probe.h"
#include "platform/wince.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TANVEK_PICTURE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TANVEK_PICTURE_ASAN 1
#endif

namespace {

namespace fs = std::filesystem;
using loader_test::Wide;
using test_support::TempDir;

#ifdef _WIN32
// Nothing a Windows file name stands for makes the open wait: body runs in this process.
int InChild(const std::function<int()>& body) { return body(); }

// What a case plants, where the host has it: no FIFOs on Windows, and the user running the
// tests reads every file of theirs.
bool MakeFifo(const std::string&) { return false; }
bool RunsAsRoot() { return false; }
constexpr bool kUnreadableFiles = false;
// The device that reads as nothing, and one that reads as endless zeros where there is one.
const char kNullDevice[] = "NUL";
const char kZeroDevice[] = "NUL";
#else
constexpr int kHung = -1000;

// Runs body in a child process and gives its exit code, minus the signal that ended it, or
// kHung when it was still waiting after ten seconds.
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? kHung : -WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }
bool RunsAsRoot() { return geteuid() == 0; }
constexpr bool kUnreadableFiles = true;
const char kNullDevice[] = "/dev/null";
const char kZeroDevice[] = "/dev/zero";
#endif

// The last-error code SHLoadDIBitmap leaves for path (0 when it decodes the file), found in a
// child process, optionally as the unprivileged user "nobody".
int LoadError(const std::string& path, bool asNobody = false) {
  return InChild([&] {
#ifndef _WIN32
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) return 250;
#else
    if (asNobody) return 250;
#endif
    HBITMAP bitmap = SHLoadDIBitmap(Wide(path).c_str());
    if (bitmap == nullptr) return static_cast<int>(GetLastError());
    DeleteObject(bitmap);
    return 0;
  });
}

std::vector<uint8_t> Picture(int32_t width, int32_t height, bool topDown = false) {
  return bmp::Encode(width, height,
                     std::vector<bmp::Rgb>(static_cast<size_t>(width * height), {1, 2, 3}), 24,
                     topDown);
}

class PictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(bmp::WriteFile(path, bytes));
    return path;
  }
  TempDir dir;
};

TEST_F(PictureFileTest, EachRefusalNamesItsCause) {
  const std::string good = Write("good.bmp", Picture(4, 3));
  std::error_code linkError;  // Windows lets only some users make links
  fs::create_symlink(good, dir.File("link.bmp"), linkError);
  fs::create_directory(dir.File("folder.bmp"));
  const bool fifo = MakeFifo(dir.File("fifo.bmp"));
  const std::string locked = Write("locked.bmp", Picture(4, 3));
#ifndef _WIN32
  ASSERT_TRUE(fifo);
  chmod(locked.c_str(), 0);
#endif
  struct Case {
    const char* what;
    std::string path;
    int error;
    bool asNobody = false;
    bool there = true;  // false: cannot be set up here (skipped)
  };
  const Case cases[] = {
      {"a picture", good, 0},
      {"a link to a picture", dir.File("link.bmp"), 0, false, !linkError},
      {"no such file", dir.File("absent.bmp"), ERROR_FILE_NOT_FOUND},
      {"a file for a folder", good + "/inside.bmp", ERROR_PATH_NOT_FOUND},
      {"a folder", dir.File("folder.bmp"), ERROR_BAD_FILE_TYPE},
      {"a FIFO nobody writes", dir.File("fifo.bmp"), ERROR_BAD_FILE_TYPE, false, fifo},
      {"a device", kZeroDevice, ERROR_BAD_FILE_TYPE},
      // Root reads whatever the mode says; the unprivileged user cannot even reach the folder.
      {"unreadable", locked, ERROR_ACCESS_DENIED, RunsAsRoot(), kUnreadableFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.there) {
      std::printf("skipped: %s cannot be made here\n", c.what);
      continue;
    }
    EXPECT_EQ(LoadError(c.path, c.asNobody), c.error);
  }
}

TEST_F(PictureFileTest, DeclaredSizeIsReadWithoutDecoding) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    LONG width;
    LONG height;
  };
  std::vector<uint8_t> headersOnly = Picture(300, 200);
  headersOnly.resize(54);
  std::vector<uint8_t> core = {'B', 'M'};
  bmp::Put32(core, 14 + 12 + 3 * 2);
  bmp::Put32(core, 0);
  bmp::Put32(core, 14 + 12);
  bmp::Put32(core, 12);
  bmp::Put16(core, 2);
  bmp::Put16(core, 1);
  bmp::Put16(core, 1);
  bmp::Put16(core, 24);
  core.insert(core.end(), {1, 2, 3, 4, 5, 6, 0, 0});
  const Case cases[] = {
      {"bottom-up", Picture(4, 3), 4, 3},
      {"top-down", Picture(4, 3, true), 4, 3},
      {"core header", core, 2, 1},
      {"headers only, no pixels", headersOnly, 300, 200},
      {"run-length 4096 x 4096 in 120 bytes", bmp::EncodeRunLength(4, 4096, 4096), 4096, 4096},
      {"run-length 4096 x 4096 in 1080 bytes", bmp::EncodeRunLength(8, 4096, 4096), 4096, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("probe.bmp", c.bytes);
    LONG width = 0;
    LONG height = 0;
    EXPECT_TRUE(platform::ReadBitmapFileSize(Wide(path).c_str(), &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  EXPECT_EQ(bmp::EncodeRunLength(4, 4096, 4096).size(), 120u);
  EXPECT_EQ(bmp::EncodeRunLength(8, 4096, 4096).size(), 1080u);
}

TEST_F(PictureFileTest, ProbeRefusesAsTheDecoderWould) {
  fs::create_directory(dir.File("folder.bmp"));
  const bool fifo = MakeFifo(dir.File("fifo.bmp"));
#ifndef _WIN32
  ASSERT_TRUE(fifo);
#endif
  std::vector<uint8_t> zeroWidth = Picture(4, 3);
  zeroWidth[18] = 0;
  const std::string text = "P3\n1 1\n255\n1 2 3\n";
  struct Case {
    const char* what;
    std::string path;
    DWORD error;
    bool there = true;  // false: cannot be set up here (skipped)
  };
  const Case cases[] = {
      {"no such file", dir.File("absent.bmp"), ERROR_FILE_NOT_FOUND},
      {"a folder", dir.File("folder.bmp"), ERROR_BAD_FILE_TYPE},
      {"a FIFO", dir.File("fifo.bmp"), ERROR_BAD_FILE_TYPE, fifo},
      {"a device", kNullDevice, ERROR_BAD_FILE_TYPE},
      {"not a bitmap", Write("text.bmp", std::vector<uint8_t>(text.begin(), text.end())),
       ERROR_BAD_FORMAT},
      {"zero width", Write("zero.bmp", zeroWidth), ERROR_BAD_FORMAT},
      {"empty", Write("empty.bmp", {}), ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.there) {
      std::printf("skipped: %s cannot be made here\n", c.what);
      continue;
    }
    const int result = InChild([&] {
      LONG width = -1;
      LONG height = -1;
      if (platform::ReadBitmapFileSize(Wide(c.path).c_str(), &width, &height)) return 0;
      return static_cast<int>(GetLastError());
    });
    EXPECT_EQ(result, static_cast<int>(c.error));
  }
}

// Memory that runs out while decoding is told apart from a bad file. The address space of a
// child is capped just above what it uses; the sanitizers' own reservations do not fit under
// such a cap, so this runs in the normal build only.
TEST_F(PictureFileTest, OutOfMemoryIsReported) {
#ifdef TANVEK_PICTURE_ASAN
  GTEST_SKIP() << "an address-space cap does not work under AddressSanitizer";
#elif defined(_WIN32)
  GTEST_SKIP() << "the address-space cap is POSIX's (setrlimit)";
#else
  constexpr int kCapDoesNotBind = 250;
  const std::string big = Write("big.bmp", Picture(2048, 2048));
  const int result = InChild([&] {
    std::FILE* maps = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (maps == nullptr || std::fscanf(maps, "%lu", &pages) != 1) return 251;
    std::fclose(maps);
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit cap{used + (8u << 20), used + (8u << 20)};
    if (setrlimit(RLIMIT_AS, &cap) != 0) return 252;
    // Where the cap does not bind (an emulator such as qemu-user keeps its own books), a
    // large allocation still succeeds: nothing can be learnt here.
    void* probe = std::malloc(size_t{64} << 20);
    if (probe != nullptr) {
      std::free(probe);
      return kCapDoesNotBind;
    }
    HBITMAP bitmap = SHLoadDIBitmap(Wide(big).c_str());
    return bitmap == nullptr ? static_cast<int>(GetLastError()) : 0;
  });
  if (result == kCapDoesNotBind) GTEST_SKIP() << "an address-space cap does not bind here";
  EXPECT_EQ(result, static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
#endif
}

}  // namespace
