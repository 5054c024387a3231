// Start-up and shut-down of the application object, seen through the log and the platform.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/testing.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using StartupTest = ShellTest;

// A window of the game's class and title that is already there, as a running instance's is.
HWND CreateRunningInstanceWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = TEXT("MyClass");
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, TEXT("MyClass"), TEXT("Tanvek"), WS_VISIBLE, 0, 0, 240, 320, nullptr,
                         nullptr, nullptr, nullptr);
}

TEST_F(StartupTest, LogOfEachKindOfRun) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool initResult;
    const char* log;
    bool initCalled;
    int opens;
  };
  const std::string dram = std::string(kPropertyLines) + "Nonstandard display\nMain loop stopped";
  const Case cases[] = {
      {"normal", [] {}, true, kNormalLog.c_str(), true, 1},
      {"failed open",
       [] {
         platform::Screen().failOpen = true;
         platform::Screen().openError = 1237;
       },
       true, "InitOpening display...\nError1237Main loop stopped", true, 1},
      {"DRAM buffer", [] { platform::Screen().dramBuffer = true; }, true, dram.c_str(), true, 1},
      {"OnInit false", [] {}, false, kNormalStart.c_str(), true, 1},
      {"second instance", [] { ASSERT_NE(CreateRunningInstanceWindow(), nullptr); }, true,
       "InitInit Failed", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ResetCore();
    c.arrange();
    const int raisesBefore = driver.RaiseCount();
    bool initCalled = false;
    {
      TestGame game;
      game.initResult = c.initResult;
      game.quitOnFrame = 1;
      game.Start();
      initCalled = !game.calls.empty() && game.calls.front() == "init";
      EXPECT_EQ(platform::Gapi().closes, 0);  // the display lives as long as the object
    }
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(initCalled, c.initCalled);
    EXPECT_EQ(platform::Gapi().opens, c.opens);
    // The destructor closes the display whenever one was created, whether it opened or not.
    EXPECT_EQ(platform::Gapi().closes, c.opens);
    EXPECT_EQ(driver.RaiseCount() - raisesBefore, c.initCalled ? 0 : 1);
  }
}

TEST_F(StartupTest, WindowIsShownFullScreenWithTheStartUpCode) {
  for (int code : {SW_SHOW, SW_HIDE, 7}) {
    platform::ResetCore();
    TestGame game;
    ASSERT_TRUE(game.Init(nullptr, code));
    EXPECT_EQ(platform::LastShowCommand(), code);
    EXPECT_EQ(platform::LastFullScreenFlags(), 0x2Au);
    EXPECT_EQ(game.window, platform::MainWindow());
    ASSERT_NE(game.display, nullptr);
    EXPECT_NE(game.display->backBuffer, nullptr);
  }
}

TEST_F(StartupTest, ObjectWithoutInitOrDisplayStaysConsistent) {
  {
    TestGame game;
    EXPECT_EQ(game.window, nullptr);
    EXPECT_EQ(game.display, nullptr);
  }
  EXPECT_EQ(platform::Gapi().closes, 0);
  EXPECT_FALSE(fs::exists("log.txt"));

  // A display that is gone (as when its allocation failed): frames still run, nothing drawn.
  {
    TestGame game;
    game.quitOnFrame = 3;
    ASSERT_TRUE(game.Init(nullptr, SW_SHOW));
    game.display->Close();
    game.display.reset();
    game.Run();
    EXPECT_EQ(game.frames, 4);  // the pass that retrieves the quit message draws one more
  }
  EXPECT_EQ(driver.FrameCount(), 0u);
  EXPECT_EQ(platform::Gapi().closes, 1);
}

}  // namespace
}  // namespace shell_test
