// A fresh "process" for each shell test: a private working folder for log.txt, a private
// XDG_RUNTIME_DIR for the single-instance lookup, a reset platform core and a headless driver.
// Also the small game the shell tests run: it records every handler call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "log/log.h"
#include "platform/headless/headless_driver.h"
#include "platform/testing.h"
#include "platform/wince.h"
#include "sandbox.h"

namespace shell_test {

namespace fs = std::filesystem;
using test_support::kNormalLog;
using test_support::kNormalStart;
using test_support::kPropertyLines;
using test_support::ReadFile;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.ok());
    platform::ResetCore();
    driver.SetTimeLimit(5000);  // every run ends, whatever a test gets wrong
    platform::SetDriver(&driver);
  }
  // The folders go (and the working folder comes back) after this, with sandbox_.
  void TearDown() override {
    CloseLog();
    platform::SetDriver(nullptr);
    platform::ResetCore();
  }
  static std::string Log() { return ReadFile("log.txt"); }

  test_support::Sandbox sandbox_{"tanvek-shell"};
  platform::HeadlessDriver driver;
};

// Records each handler call as a line of text: "init", "frame", "keydown", "keyup",
// "move x,y", "down x,y", "up x,y". Each frame is drawn through the display when it has one.
class TestGame : public GameApp {
 public:
  bool OnInit() override {
    calls.push_back("init");
    return initResult;
  }
  void OnFrame(uint32_t tick) override {
    calls.push_back("frame");
    ticks.push_back(tick);
    ++frames;
    if (display != nullptr && display->BeginDraw()) {
      Surface& target = *display->backBuffer;
      for (int64_t i = 0; i < int64_t{target.width} * target.height; ++i) {
        target.pixels[i] = static_cast<uint16_t>(i * 31 + frames);
      }
      display->Present();
    }
    if (frames == quitOnFrame) PostQuitMessage(0);
  }
  void OnKeyDown() override {
    calls.push_back("keydown");
    if (quitOnKeyDown) PostQuitMessage(0);
  }
  void OnKeyUp() override { calls.push_back("keyup"); }
  void OnMouseMove(int32_t x, int32_t y) override { Record("move", x, y); }
  void OnStylusDown(int32_t x, int32_t y) override { Record("down", x, y); }
  void OnStylusUp(int32_t x, int32_t y) override { Record("up", x, y); }

  // The entry point's sequence: Init, Run only if it succeeded (destruction is the caller's).
  bool Start(int showCommand = SW_SHOW) {
    if (!Init(nullptr, showCommand)) return false;
    Run();
    return true;
  }

  bool initResult = true;
  int quitOnFrame = 0;  // post the quit message in this frame (from 1); 0: never
  bool quitOnKeyDown = false;
  std::vector<std::string> calls;
  std::vector<uint32_t> ticks;
  int frames = 0;

 private:
  void Record(const char* what, int32_t x, int32_t y) {
    calls.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

}  // namespace shell_test
