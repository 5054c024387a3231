// Window classes, windows, the foreground window, stock objects and screen metrics.
#include <map>
#include <string>
#include <vector>

#include "platform/core/core_internal.h"
#include "platform/host/host.h"
#include "platform/input.h"
#include "platform/testing.h"

namespace platform {

namespace {

// Window handles: 0x10000 + 0x10 * slot, bit 0 clear (callers may set it, as the shell does
// for SetForegroundWindow). Slots are not reused after ResetCore until all have been used, so
// a handle from before a reset is refused rather than taken for a new window.
constexpr uintptr_t kWindowBase = 0x10000;
constexpr uintptr_t kWindowStep = 0x10;
constexpr uint32_t kWindowSlots = 0x1000;
constexpr uintptr_t kStockBase = 0x30000;
constexpr int kStockObjects = 20;
constexpr ATOM kFirstAtom = 0xC000;
constexpr uintptr_t kProcessInstance = 0x40000;  // between the stock objects and GDI's

struct WindowClass {
  std::u16string name;
  WNDCLASSW attributes;
};

struct Window {
  std::u16string className;
  std::u16string title;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  bool visible = false;
};

std::vector<WindowClass> classes;
std::map<uint32_t, Window> windows;  // by slot
uint32_t nextSlot = 0;               // not reset: see above
HWND mainWindow = nullptr;
int lastShowCommand = -1;
DWORD lastFullScreenFlags = 0;

std::u16string Text(LPCWSTR text) { return text != nullptr ? std::u16string(text) : u""; }

HWND HandleOf(uint32_t slot) { return reinterpret_cast<HWND>(kWindowBase + kWindowStep * slot); }

Window* Find(HWND window) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(window);
  if (value < kWindowBase || (value - kWindowBase) % kWindowStep != 0) return nullptr;
  const uintptr_t slot = (value - kWindowBase) / kWindowStep;
  if (slot >= kWindowSlots) return nullptr;
  auto it = windows.find(static_cast<uint32_t>(slot));
  return it != windows.end() ? &it->second : nullptr;
}

Window* FindOrFail(HWND window) {
  Window* found = Find(window);
  if (found == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return found;
}

// Whether this run's top-level windows are claimed, and looked for, across processes: as the
// driver says (platform/driver.h); without a driver, as a window would be.
bool TakesPartInSingleInstance() {
  return CurrentDriver() == nullptr || CurrentDriver()->SingleInstance();
}

const WindowClass* FindClass(const std::u16string& name) {
  for (const WindowClass& c : classes) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

HWND MainWindow() { return mainWindow; }
HINSTANCE ProcessInstance() { return reinterpret_cast<HINSTANCE>(kProcessInstance); }
int LastShowCommand() { return lastShowCommand; }
DWORD LastFullScreenFlags() { return lastFullScreenFlags; }

namespace internal {

bool IsWindowHandle(HWND window) { return Find(window) != nullptr; }

void ResetWindows() {
  classes.clear();
  windows.clear();
  mainWindow = nullptr;
  lastShowCommand = -1;
  lastFullScreenFlags = 0;
}

}  // namespace internal

}  // namespace platform

using namespace platform;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpszClassName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name(windowClass->lpszClassName);
  if (FindClass(name) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  if (classes.size() >= 0x10000 - kFirstAtom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  WindowClass copy{name, *windowClass};
  // The caller's strings need not outlive the call.
  copy.attributes.lpszMenuName = nullptr;
  copy.attributes.lpszClassName = nullptr;
  classes.push_back(std::move(copy));
  return static_cast<ATOM>(kFirstAtom + classes.size() - 1);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing the game relies on is handled here. WM_CLOSE does not post a quit message, as on
  // the device: the game's window lives until the process ends.
  (void)window;
  (void)message;
  (void)wParam;
  (void)lParam;
  return 0;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  const Window* target = FindOrFail(msg->hwnd);
  if (target == nullptr || target->procedure == nullptr) return 0;
  return target->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  (void)exStyle;
  (void)x;
  (void)y;
  (void)width;
  (void)height;
  (void)menu;
  (void)instance;
  (void)param;
  const WindowClass* windowClass = className != nullptr ? FindClass(className) : nullptr;
  if (windowClass == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  if (parent != nullptr && Find(parent) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (windows.size() >= kWindowSlots) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const std::u16string title = Text(windowName);
  if (parent == nullptr && TakesPartInSingleInstance() &&
      host::ClaimInstance(windowClass->name, title) == host::Claim::HeldElsewhere) {
    // Another process runs a window of this class and title: only one may.
    SetLastError(ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  while (windows.count(nextSlot) != 0) nextSlot = (nextSlot + 1) % kWindowSlots;
  const uint32_t slot = nextSlot;
  nextSlot = (nextSlot + 1) % kWindowSlots;
  Window& created = windows[slot];
  created.className = windowClass->name;
  created.title = title;
  created.procedure = windowClass->attributes.lpfnWndProc;
  created.style = style;
  created.visible = (style & WS_VISIBLE) != 0;
  HWND handle = HandleOf(slot);
  if (mainWindow == nullptr) {
    mainWindow = handle;
    if (CurrentDriver() != nullptr) CurrentDriver()->WindowCreated(handle);
  }
  return handle;
}

BOOL ShowWindow(HWND window, int showCommand) {
  Window* target = FindOrFail(window);
  if (target == nullptr) return FALSE;
  const BOOL wasVisible = target->visible ? TRUE : FALSE;
  target->visible = showCommand != SW_HIDE;
  if (window == mainWindow) {
    lastShowCommand = showCommand;
    if (CurrentDriver() != nullptr) CurrentDriver()->WindowShown(showCommand);
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) { return FindOrFail(window) != nullptr ? TRUE : FALSE; }

BOOL SHFullScreen(HWND window, DWORD state) {
  if (FindOrFail(window) == nullptr) return FALSE;
  if (window == mainWindow) lastFullScreenFlags = state;
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return static_cast<int>(Screen().properties.cxWidth);
    case SM_CYSCREEN:
      return static_cast<int>(Screen().properties.cyHeight);
    default:
      return 0;
  }
}

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object >= kStockObjects) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(object));
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  for (const auto& [slot, window] : windows) {
    if (className != nullptr && window.className != className) continue;
    if (windowName != nullptr && window.title != windowName) continue;
    return HandleOf(slot);
  }
  if (className != nullptr && windowName != nullptr && TakesPartInSingleInstance() &&
      host::FindRemoteInstance(className, windowName)) {
    return reinterpret_cast<HWND>(internal::kRemoteWindow);
  }
  return nullptr;
}

BOOL SetForegroundWindow(HWND window) {
  // Bit 0 asks for the window's owned windows to come along; we have none.
  const uintptr_t value = reinterpret_cast<uintptr_t>(window) & ~uintptr_t{1};
  if (value == internal::kRemoteWindow) return host::RaiseRemoteInstance() ? TRUE : FALSE;
  if (FindOrFail(reinterpret_cast<HWND>(value)) == nullptr) return FALSE;
  if (CurrentDriver() != nullptr) CurrentDriver()->Raise();
  return TRUE;
}

HWND GetForegroundWindow() {
  // The translator's view of focus is the game's: it changes only with the activation
  // messages it posts, so a replay of the same input sees the same foreground window.
  if (mainWindow == nullptr || CurrentDriver() == nullptr || !InputActive()) return nullptr;
  return mainWindow;
}
