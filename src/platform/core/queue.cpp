// The thread's posted-message queue, the driver in use and the tick counter.
#include <deque>

#include "platform/core/core_internal.h"
#include "platform/host/host.h"
#include "platform/input.h"
#include "platform/testing.h"

namespace platform {

namespace {

Driver* driver = nullptr;
std::deque<MSG> queue;
// The tick count GetTickCount handed out last: the time stamp of messages posted after it.
DWORD lastTick = 0;

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool front = false) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = lastTick;
  if (front) {
    queue.push_front(msg);
  } else {
    queue.push_back(msg);
  }
}

// Takes the first message that passes the filters; false when there is none.
bool Take(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (removeMessage & PM_REMOVE) queue.erase(it);
    return true;
  }
  return false;
}

// The character a key produces without Shift, or 0 for a key that produces none.
WPARAM CharacterOf(WPARAM key) {
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_BACK:
      return '\b';
    case VK_TAB:
      return '\t';
    case VK_ESCAPE:
      return 0x1B;
    default:
      return 0;
  }
}

}  // namespace

void SetDriver(Driver* newDriver) {
  driver = newDriver;
  if (driver == nullptr) return;
  driver->Connect(Translator());
  SetInputActive(driver->StartsInForeground());
}
Driver* CurrentDriver() { return driver; }

void PostHostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = MainWindow();
  if (window == nullptr) return;
  Post(window, message, wParam, lParam);
}

namespace internal {
DWORD LastTick() { return lastTick; }

void ResetQueue() {
  queue.clear();
  lastTick = 0;
}
}  // namespace internal

}  // namespace platform

using platform::driver;

DWORD GetTickCount() {
  // The driver is asked once for each tick count the game takes, and for nothing else, so a
  // recording of its answers is a recording of the game's time.
  platform::lastTick = driver != nullptr ? driver->Ticks() : 0;
  return platform::lastTick;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window posts to the thread itself, as Win32 does.
  if (window != nullptr && !platform::internal::IsWindowHandle(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::Post(window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  platform::Post(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(exitCode)), 0);
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  if (msg == nullptr) return FALSE;
  if (platform::Take(msg, window, filterMin, filterMax, removeMessage)) return TRUE;
  // Nothing queued: let the other instance's requests and the host's events in, once, and
  // look again. Never waits.
  platform::host::PollInstanceEndpoints();
  if (driver != nullptr) driver->Poll();
  return platform::Take(msg, window, filterMin, filterMax, removeMessage) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const WPARAM character = platform::CharacterOf(msg->wParam);
      if (character != 0) {
        // The character message is the next one retrieved, ahead of anything already queued.
        platform::Post(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character,
                       msg->lParam, true);
      }
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}
