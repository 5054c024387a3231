// Classes, windows, the foreground window, stock objects and metrics.
#include "platform_fixture.h"

namespace {

using platform_test::CoreTest;
using platform_test::MakeWindow;
using platform_test::SpyDriver;

// The base SetUp clears the driver, so it has to run before this one sets its own. The inherited
// TearDown takes the driver out again while the member is still alive, so the core is not left
// with a pointer to a destroyed driver.
class WindowTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::SetDriver(&driver);
  }
  SpyDriver driver;
};

// The cases share one registry and depend on their order: MyClass is a duplicate in the fifth only
// because the fourth registered it.
TEST_F(WindowTest, RegisterClassRefusesMissingAndDuplicateNames) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  struct Case {
    const WNDCLASSW* windowClass;
    LPCWSTR name;
    bool registered;
    DWORD error;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, ERROR_INVALID_PARAMETER},
      {&windowClass, nullptr, false, ERROR_INVALID_PARAMETER},
      {&windowClass, u"", false, ERROR_INVALID_PARAMETER},
      {&windowClass, u"MyClass", true, 0},
      {&windowClass, u"MyClass", false, ERROR_CLASS_ALREADY_EXISTS},
      {&windowClass, u"Other", true, 0},
  };
  for (const Case& c : cases) {
    // The cases point at this one structure, so the name set here is what the call sees, except in
    // the first case, which passes no structure at all.
    windowClass.lpszClassName = c.name;
    // Cleared each time, so that an error left by the case before cannot pass for this one's, and
    // a success is seen to leave 0.
    SetLastError(0);
    const ATOM atom = RegisterClassW(c.windowClass);
    EXPECT_EQ(atom != 0, c.registered);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(WindowTest, ClassNameIsCopied) {
  char16_t name[] = u"MyClass";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = name;
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  // The caller's buffer now reads XyClass. Finding MyClass below works only if registering kept a
  // copy of the characters and not the pointer.
  name[0] = u'X';
  EXPECT_NE(CreateWindowExW(0, u"MyClass", u"Tanvek", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
}

// A failed creation must leave no trace: no main window, and nothing told to the driver.
TEST_F(WindowTest, CreatingAWindowOfAnUnregisteredClassFails) {
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"Tanvek", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                            nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  EXPECT_EQ(platform::MainWindow(), nullptr);
  EXPECT_TRUE(driver.created.empty());
}

TEST_F(WindowTest, FirstWindowIsTheMainWindowAndHandlesAreWindowHandles) {
  HWND first = MakeWindow(u"A", u"one");
  HWND second = MakeWindow(u"B", u"two");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Window handles lie from 0x10000 to 0x1FFFF in steps of 0x10, which leaves the low four bits
  // clear; SetForegroundWindow relies on that when it is given a handle with bit 0 set.
  for (HWND window : {first, second}) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(window);
    EXPECT_GE(value, 0x10000u);
    EXPECT_LE(value, 0x1FFFFu);
    EXPECT_EQ(value % 0x10, 0u);
  }
  EXPECT_EQ(platform::MainWindow(), first);
  // The driver hears of the main window alone; the second window exists and can be found, but is
  // not announced.
  ASSERT_EQ(driver.created.size(), 1u);
  EXPECT_EQ(driver.created[0], first);
  EXPECT_EQ(FindWindowW(u"B", u"two"), second);
  EXPECT_EQ(FindWindowW(u"A", u"other"), nullptr);
}

TEST_F(WindowTest, ShowWindowAndFullScreenReachTheRecordAndTheDriver) {
  EXPECT_EQ(platform::LastShowCommand(), -1);
  HWND window = MakeWindow();
  EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
  // The three flags are 0x02, 0x08 and 0x20, together 0x2A.
  EXPECT_EQ(platform::LastFullScreenFlags(), 0x2Au);
  // ShowWindow returns whether the window was visible before the call, not whether the call
  // worked.
  EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "created visible";
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_EQ(platform::LastShowCommand(), SW_SHOW);
  EXPECT_EQ(driver.shown, std::vector<int>{SW_SHOW});

  // Handles that were never created are refused and change nothing.
  HWND stray = reinterpret_cast<HWND>(uintptr_t{0x1FFF0});
  // The stray value 0x1FFF0 has the range and alignment of a real window handle, so it can only be
  // refused by looking it up among the windows created.
  SetLastError(0);
  EXPECT_FALSE(ShowWindow(stray, SW_HIDE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(UpdateWindow(stray));
  EXPECT_FALSE(SHFullScreen(stray, 0));
  EXPECT_EQ(platform::LastShowCommand(), SW_SHOW);
  EXPECT_EQ(platform::LastFullScreenFlags(), 0x2Au);
}

// Both windows are the first after a reset, yet their handles must differ. If the value were used
// again, a handle kept from before the reset would act on the new window.
TEST_F(WindowTest, HandlesFromBeforeAResetAreRefused) {
  HWND old = MakeWindow();
  platform::ResetCore();
  HWND fresh = MakeWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(old, fresh);
  EXPECT_FALSE(ShowWindow(old, SW_SHOW));
  EXPECT_FALSE(SetForegroundWindow(old));
  EXPECT_EQ(driver.raises, 0);
}

TEST_F(WindowTest, MetricsFollowTheScreen) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
  // The width is read from the screen's properties at each call, so a change shows at once. An
  // index that is not known gives 0.
  platform::Screen().properties.cxWidth = 480;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(99), 0);
}

// Stock objects take 0x30000 to 0x3FFFF, apart from the window handles, so neither can be mistaken
// for the other. Asking again gives the same handle, and an index outside the known ones gives
// null.
TEST_F(WindowTest, StockObjectsAreStableHandlesOfTheirOwnRange) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  ASSERT_NE(white, nullptr);
  EXPECT_NE(white, black);
  EXPECT_EQ(white, GetStockObject(WHITE_BRUSH));
  EXPECT_GE(reinterpret_cast<uintptr_t>(white), 0x30000u);
  EXPECT_LT(reinterpret_cast<uintptr_t>(white), 0x40000u);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(1000), nullptr);
}

TEST_F(WindowTest, ForegroundWindowIsTheMainWindowWhileTheDriverHasFocus) {
  EXPECT_EQ(GetForegroundWindow(), nullptr) << "no window yet";
  HWND window = MakeWindow();
  EXPECT_EQ(GetForegroundWindow(), window);
  platform::SetInputActive(false);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // Input is made active again first, so that the missing driver is the only cause left for the
  // null below.
  platform::SetInputActive(true);
  platform::SetDriver(nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr) << "no host, nothing in front";
}

TEST_F(WindowTest, SetForegroundWindowRaisesOwnWindowWithOrWithoutBitZero) {
  HWND window = MakeWindow();
  const uintptr_t value = reinterpret_cast<uintptr_t>(window);
  EXPECT_TRUE(SetForegroundWindow(window));
  // Windows CE programs set bit 0 of the handle to bring a window's owned windows forward too, so
  // the bit must be ignored when the window is looked up.
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(value | 1)));
  EXPECT_EQ(driver.raises, 2);
  // The next handle in the sequence, which no window has been given yet; neither it nor null may
  // reach the driver, so the count stays at 2.
  EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(value + 0x10)));
  EXPECT_FALSE(SetForegroundWindow(nullptr));
  EXPECT_EQ(driver.raises, 2);
}

}  // namespace
