// Shared pieces of the platform tests: a recording driver, a fixture that gives each test a
// fresh core, temporary directories and child processes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/wince.h"

namespace platform_test {

// A driver that records what the core tells it.
struct RecordingDriver : platform::Driver {
  uint32_t ticks = 0;
  int polls = 0;
  int raises = 0;
  bool foreground = true;
  std::vector<HWND> created;
  std::vector<int> shown;
  std::vector<std::vector<uint16_t>> frames;
  int frameWidth = 0;
  int frameHeight = 0;
  std::function<void()> onPoll;

  uint32_t Ticks() override { return ticks; }
  void Poll() override {
    ++polls;
    if (onPoll) onPoll();
  }
  void WindowCreated(HWND window) override { created.push_back(window); }
  void WindowShown(int showCommand) override { shown.push_back(showCommand); }
  void PresentFrame(const uint16_t* pixels, int width, int height) override {
    frames.emplace_back(pixels, pixels + static_cast<size_t>(width) * height);
    frameWidth = width;
    frameHeight = height;
  }
  void Raise() override { ++raises; }
  bool IsForeground() override { return foreground; }
};

// Every test starts and ends with a fresh core and no driver.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDriver(nullptr);
    platform::ResetCore();
  }
  void TearDown() override {
    platform::ResetCore();
    platform::SetDriver(nullptr);
  }
};

// Registers a class (DefWindowProcW unless given) and creates a window of it.
HWND MakeWindow(LPCWSTR className = u"MyClass", LPCWSTR title = u"Tanvek",
                WNDPROC procedure = DefWindowProcW);

// A directory of its own under the test's runtime directory, removed with its contents.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "t");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A child process with pipes on stdin, stdout and stderr, and optionally a gate on fd 3.
class Child {
 public:
  Child(const std::vector<std::string>& argv, int gateFd = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The next line of stdout without its line feed; false at end of output or after timeoutMs.
  bool ReadLine(std::string& line, int timeoutMs = 10000);
  void CloseStdin();
  void Kill();  // SIGKILL, as a crash
  // Waits for the exit and returns the exit status (-1 for a signal); collects the rest of
  // stdout and stderr.
  int Wait();
  int pid() const { return pid_; }
  const std::string& Stdout() const { return out_; }
  const std::string& Stderr() const { return err_; }

 private:
  int pid_ = -1;
  int in_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;      // everything read from stdout
  size_t outTaken_ = 0;  // of it, given out by ReadLine
  std::string err_;
  bool waited_ = false;
  int status_ = 0;
};

// The directory of this test executable, where the helper programs are built.
std::filesystem::path BuildDir();

}  // namespace platform_test
