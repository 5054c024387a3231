// The main loop: message dispatch to the handlers and to GAPI, frames, and the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gx.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using Calls = std::vector<std::string>;

// Each test starts with a game whose Init has already succeeded, on the headless driver it shares
// with ShellTest; a failed assertion in SetUp keeps the test body from running.
class MainLoopTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(game_.Init(nullptr, SW_SHOW));
    // Init leaves its own entries in calls; dropping them lets a test compare the whole list with
    // what the loop did.
    game_.calls.clear();
  }
  void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    ASSERT_TRUE(PostMessageW(game_.window, message, wParam, lParam));
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  TestGame game_;
};

TEST_F(MainLoopTest, DispatchTable) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Calls handled;
    int suspends;
    int resumes;
  };
  // Activation goes by the low word of wParam: 0xABCD0000 suspends although it is not zero, and
  // 0xABCD0001 resumes. Positions are unsigned halves of lParam: 5 | 6 << 16 gives 5,6, and 0xFFFF
  // gives 65535,0 rather than -1,0.
  const Case cases[] = {
      {WM_ACTIVATE, 0xABCD0000, 0, {}, 1, 0},
      {WM_ACTIVATE, 0xABCD0001, 0, {}, 0, 1},
      {WM_ACTIVATE, 2, 0, {}, 0, 1},
      {WM_SETFOCUS, 0, 0, {}, 0, 1},
      {WM_KILLFOCUS, 0, 0, {}, 1, 0},
      {WM_KEYDOWN, VK_SPACE, 0, {"keydown"}, 0, 0},
      {WM_KEYDOWN, 'A', 0x001E0001, {"keydown"}, 0, 0},
      {WM_KEYUP, VK_ESCAPE, 0, {"keyup"}, 0, 0},
      {WM_MOUSEMOVE, MK_LBUTTON, 5 | 6 << 16, {"move 5,6"}, 0, 0},
      {WM_LBUTTONDOWN, MK_LBUTTON, 100 | 200 << 16, {"down 100,200"}, 0, 0},
      {WM_LBUTTONDOWN, MK_LBUTTON, 0xFFFF, {"down 65535,0"}, 0, 0},
      {WM_LBUTTONUP, 0, static_cast<LPARAM>(0xFFFFFFFFu), {"up 65535,65535"}, 0, 0},
      {WM_NULL, 0, 0, {}, 0, 0},
      {9, 0, 0, {}, 0, 0},
      {WM_PAINT, 0, 0, {}, 0, 0},
      {17, 0, 0, {}, 0, 0},
      {WM_CHAR, 'a', 0, {}, 0, 0},
      {WM_SYSKEYDOWN, VK_F10, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.message << " wParam " << c.wParam);
    game_.calls.clear();
    // The counters run on from case to case, so only the difference across this Run counts.
    const platform::GapiCounters before = platform::Gapi();
    Post(c.message, c.wParam, c.lParam);
    // With the quit queued right behind the message, one pass takes both and then draws, hence the
    // single "frame" that ends each list.
    PostQuitMessage(0);
    game_.Run();
    Calls expected = c.handled;
    expected.push_back("frame");
    EXPECT_EQ(game_.calls, expected);
    EXPECT_EQ(platform::Gapi().suspends - before.suspends, c.suspends);
    EXPECT_EQ(platform::Gapi().resumes - before.resumes, c.resumes);
  }
}

// A quit message does not cut the pass short: the messages queued behind it still reach their
// handlers, a second quit changes nothing, and one frame follows.
TEST_F(MainLoopTest, PassThatRetrievesQuitCompletes) {
  Post(WM_QUIT);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 1 | 2 << 16);
  Post(WM_QUIT);
  Post(WM_KEYUP);
  game_.Run();
  EXPECT_EQ(game_.calls, (Calls{"down 1,2", "keyup", "frame"}));
  EXPECT_EQ(driver.FrameCount(), 1u);
  CloseLog();
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Main loop stopped"), 1);
  // The stop line is 17 characters long and is the log's last text, with no newline after it.
  EXPECT_EQ(log.substr(log.size() - 17), "Main loop stopped");
}

TEST_F(MainLoopTest, CloseMessageNeitherHandledNorEndsTheLoop) {
  game_.quitOnKeyDown = true;
  Post(WM_CLOSE);
  driver.Schedule(driver.Tick() + 20,
                  platform::HostInput{.kind = platform::HostInput::Kind::KeyDown, .key = VK_SPACE});
  game_.Run();
  // The key came many passes later: the loop went on, and no handler saw WM_CLOSE.
  ASSERT_GE(game_.calls.size(), 20u);
  Calls expected(game_.calls.size(), "frame");
  // The key's handler asks to quit, and that same pass still draws, so the key is always the last
  // entry but one.
  expected[expected.size() - 2] = "keydown";
  EXPECT_EQ(game_.calls, expected);
}

TEST_F(MainLoopTest, NoFrameWhileInBackground) {
  driver.SetForeground(false);
  // No frame is drawn in the background, so only the key can end this run.
  game_.quitOnKeyDown = true;
  const uint32_t start = driver.Tick();
  driver.Schedule(start + 30,
                  platform::HostInput{.kind = platform::HostInput::Kind::KeyDown, .key = 'Q'});
  game_.Run();
  EXPECT_EQ(game_.calls, (Calls{"keydown"}));
  EXPECT_GE(driver.Tick() - start, 30u);  // the passes went on without a handler call
  EXPECT_EQ(driver.FrameCount(), 0u);

  driver.SetForeground(true);
  game_.calls.clear();
  // The quit is posted during the second frame and retrieved by the next pass, which draws too:
  // three frames.
  game_.quitOnFrame = 2;
  game_.frames = 0;
  game_.Run();
  EXPECT_EQ(game_.calls, (Calls{"frame", "frame", "frame"}));
}

TEST_F(MainLoopTest, EachFrameReadsTheTickAfresh) {
  game_.quitOnFrame = 40;
  game_.Run();
  ASSERT_EQ(game_.ticks.size(), 41u);
  for (size_t i = 1; i < game_.ticks.size(); ++i) {
    // The unsigned difference stays 1 even where the tick count wraps to 0.
    EXPECT_EQ(static_cast<uint32_t>(game_.ticks[i] - game_.ticks[i - 1]), 1u) << i;
  }
  EXPECT_EQ(game_.ticks.back(), driver.Tick());
}

// Every retrieved message goes to translation and dispatch after its handler. A class of the
// same name registered first keeps the shell's own registration out, so the window's procedure
// is this recorder and the order becomes visible.
Calls* recorded = nullptr;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (recorded != nullptr) recorded->push_back("proc " + std::to_string(message));
  return DefWindowProcW(window, message, wParam, lParam);
}

// Built on ShellTest, because MainLoopTest's SetUp would run Init before the recorder's class
// could be registered.
TEST_F(ShellTest, EveryMessageIsTranslatedAndDispatchedAfterItsHandler) {
  WNDCLASSW recorder{};
  recorder.lpfnWndProc = RecordingProcedure;
  recorder.lpszClassName = TEXT("MyClass");
  ASSERT_NE(RegisterClassW(&recorder), 0);
  TestGame game;
  ASSERT_TRUE(game.Init(nullptr, SW_SHOW));
  game.calls.clear();
  // Handlers and procedure now write to one list, which shows their order; set after Init, it
  // leaves out the messages of start-up.
  recorded = &game.calls;
  ASSERT_TRUE(PostMessageW(game.window, WM_KEYDOWN, 'A', 0x001E0001));
  ASSERT_TRUE(PostMessageW(game.window, WM_CLOSE, 0, 0));
  ASSERT_TRUE(PostMessageW(game.window, WM_LBUTTONDOWN, MK_LBUTTON, 3 | 4 << 16));
  PostQuitMessage(0);
  game.Run();
  // The list belongs to game, so the pointer must be cleared before game is destroyed.
  recorded = nullptr;
  // The character (258) comes ahead of WM_CLOSE (16), although WM_CLOSE was queued before the key
  // was translated. The quit message reaches no procedure.
  const Calls expected = {
      "keydown",  "proc 256", "proc 258",  // the key, then the character its translation posts
      "proc 16",                           // WM_CLOSE: no handler, only the procedure
      "down 3,4", "proc 513", "frame",
  };
  EXPECT_EQ(game.calls, expected);
}

}  // namespace
}  // namespace shell_test
