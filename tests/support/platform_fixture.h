// Shared pieces of the platform tests: a recording driver, a fixture that gives each test a
// fresh core, temporary directories and child processes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/frames.h"
#include "platform/headless/headless_driver.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/wince.h"
#include "temp_dir.h"

namespace platform_test {

// A driver that notes what the core tells it.
struct SpyDriver : platform::Driver {
  uint32_t ticks = 0;
  int polls = 0;
  int raises = 0;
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
};

// A posted message as the tests compare it.
struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "{" << m.message << ", " << m.wParam << ", " << m.lParam << "}";
}

// An input to schedule on the headless driver.
inline platform::HostInput Event(platform::HostInput::Kind kind, int32_t x = 0, int32_t y = 0,
                                 uint32_t key = 0) {
  return platform::HostInput{.kind = kind, .x = x, .y = y, .key = key};
}

// The hash of every frame presented while it is the frame observer.
struct FrameHashes : platform::FrameObserver {
  void OnFrame(uint64_t, uint32_t, const platform::FrameView& frame) override {
    hashes.push_back(hasher.Hash(frame));
  }
  platform::FrameHasher hasher;
  std::vector<uint64_t> hashes;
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

using test_support::BuildDir;
using test_support::Child;
using test_support::TempDir;

}  // namespace platform_test
