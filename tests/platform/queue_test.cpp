// The thread's message queue: order, the quit message, translation and dispatch.
#include <vector>

#include "platform_fixture.h"

namespace {

using platform_test::CoreTest;
using platform_test::MakeWindow;
using platform_test::SpyDriver;

// Each test gets a fresh fixture, and so a fresh driver whose poll count starts at zero. The tests
// compare that count with exact numbers to tell a message already in the queue from one the driver
// was asked for.
class QueueTest : public CoreTest {
 protected:
  // googletest calls only this override, so the base set-up has to be called by hand.
  void SetUp() override {
    CoreTest::SetUp();
    platform::SetDriver(&driver);
  }
  // The platform is given this object's address, so it is a member, which lasts through the whole
  // test, and not a local of SetUp.
  SpyDriver driver;
};

TEST_F(QueueTest, PostedMessagesComeOutInOrderOnePerCall) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  driver.ticks = 1234;
  ASSERT_EQ(GetTickCount(), 1234u);  // messages carry the tick count handed out last
  ASSERT_TRUE(PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 100 | (200 << 16)));
  // The quit message keeps its place in the posting order: it comes out second, ahead of the two
  // messages posted after it.
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageW(nullptr, WM_NULL, 7, 8));  // to the thread itself
  ASSERT_TRUE(PostMessageW(window, WM_LBUTTONUP, 0, 5));

  struct Expected {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Expected expected[] = {{window, WM_LBUTTONDOWN, MK_LBUTTON, 100 | (200 << 16)},
                               {nullptr, WM_QUIT, 3, 0},
                               {nullptr, WM_NULL, 7, 8},
                               {window, WM_LBUTTONUP, 0, 5}};
  for (const Expected& e : expected) {
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, e.hwnd);
    EXPECT_EQ(msg.message, e.message);
    EXPECT_EQ(msg.wParam, e.wParam);
    EXPECT_EQ(msg.lParam, e.lParam);
    EXPECT_EQ(msg.time, 1234u);
  }
  EXPECT_EQ(driver.polls, 0) << "the driver is asked only when the queue is empty";
  MSG msg{};
  // The fifth call finds the queue empty, which takes the poll count from 0 to 1.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(driver.polls, 1);
}

TEST_F(QueueTest, QuitMessageCarriesTheExitCodeAndNoWindow) {
  // The code travels in an unsigned WPARAM, so -1 comes back only through the cast to int.
  for (int code : {0, 1, -1, 0x7FFFFFFF}) {
    PostQuitMessage(code);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(static_cast<int>(msg.wParam), code);
  }
}

TEST_F(QueueTest, EmptyQueueAsksTheDriverOnceAndReturnsAtOnce) {
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(driver.polls, 1);

  // Host messages are dropped until there is a main window, then queued for it.
  driver.onPoll = [] {
    platform::FeedInput({.kind = platform::HostInput::Kind::KeyDown, .key = 'A'});
  };
  // This second poll feeds a key while no window exists, and the key is lost.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  HWND window = MakeWindow();
  // The third poll feeds the key again, and the same call returns it. Had the earlier key been
  // kept, it would have come out without a poll and the count would have stayed at 2.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, window);
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  EXPECT_EQ(driver.polls, 3);

  // Without a driver the queue is all there is.
  platform::SetDriver(nullptr);
  // The driver's onPoll would still feed a key for the window, so an empty result shows that it
  // was not asked.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, NoRemoveLeavesTheMessageQueued) {
  PostQuitMessage(0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, PostingToAWindowThatDoesNotExistFails) {
  // Cleared first, so that the error read below can only come from the failed post.
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(uintptr_t{0x10000}), WM_NULL, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, KeyDownOfACharacterKeyIsFollowedByItsCharacter) {
  struct Case {
    UINT message;
    WPARAM key;
    UINT expectedMessage;  // 0: nothing is posted
    WPARAM expectedChar;
  };
  const Case cases[] = {
      {WM_KEYDOWN, 'A', WM_CHAR, 'a'},
      {WM_KEYDOWN, 'Z', WM_CHAR, 'z'},
      {WM_KEYDOWN, '7', WM_CHAR, '7'},
      {WM_KEYDOWN, VK_SPACE, WM_CHAR, ' '},
      {WM_KEYDOWN, VK_RETURN, WM_CHAR, '\r'},
      {WM_KEYDOWN, VK_ESCAPE, WM_CHAR, 0x1B},
      {WM_SYSKEYDOWN, 'A', WM_SYSCHAR, 'a'},
      {WM_KEYDOWN, VK_LEFT, 0, 0},
      {WM_KEYDOWN, VK_SHIFT, 0, 0},
      {WM_KEYUP, 'A', 0, 0},
      {WM_LBUTTONDOWN, 'A', 0, 0},
  };
  HWND window = MakeWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.message << " key " << c.key);
    // A key release already waits behind the key press.
    PostMessageW(window, c.message, c.key, 1);
    PostMessageW(window, WM_KEYUP, c.key, 0xC0000001);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // The press is already off the queue and its release still waits there. The character has to
    // go in front of that release: for 'A' the order is WM_KEYDOWN, WM_CHAR 'a', WM_KEYUP.
    TranslateMessage(&msg);
    if (c.expectedMessage != 0) {
      MSG character{};
      ASSERT_TRUE(PeekMessageW(&character, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(character.message, c.expectedMessage);
      EXPECT_EQ(character.wParam, c.expectedChar);
      EXPECT_EQ(character.hwnd, window);
      // The 1 is the press's own lParam; the waiting release carries a different one.
      EXPECT_EQ(character.lParam, 1);
    }
    // When no character is expected, the release must be the very next message, so a stray
    // character fails here.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYUP);
    // Leaves the queue empty for the next case.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  }
}

struct Call {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// A window procedure is a plain function and cannot capture a test's locals, so the record is
// shared at file level and a test must clear it before use.
std::vector<Call> calls;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  calls.push_back({window, message, wParam, lParam});
  // An arbitrary non-zero result, which DispatchMessageW must hand back unchanged.
  return 42;
}

TEST_F(QueueTest, DispatchCallsTheClassProcedureOfTheMessagesWindow) {
  calls.clear();
  HWND window = MakeWindow(u"Recording", u"w", RecordingProcedure);
  ASSERT_NE(window, nullptr);
  // Built by hand and never queued: dispatch works from the message's own fields. The lParam packs
  // 5 in the low word and 6 in the high word, 393221 in all.
  MSG msg{window, WM_LBUTTONDOWN, MK_LBUTTON, 5 | (6 << 16), 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&msg), 42);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].window, window);
  EXPECT_EQ(calls[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(calls[0].wParam, MK_LBUTTON);
  EXPECT_EQ(calls[0].lParam, 5 | (6 << 16));

  // No window (the quit message) and windows that were never created reach no procedure.
  MSG quit{nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&quit), 0);
  MSG stray{
      reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) + 0x10), WM_NULL, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&stray), 0);
  // Still the one call from the first dispatch.
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(QueueTest, DefaultProcedureHandlesCloseWithoutQuitting) {
  HWND window = MakeWindow();
  MSG msg{window, WM_CLOSE, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  // Closing posts no WM_QUIT and the main window stays, so a program that is to end on close must
  // post the quit message itself.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_NE(platform::MainWindow(), nullptr);
}

}  // namespace
