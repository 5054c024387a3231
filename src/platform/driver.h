// The boundary between the platform core (which keeps the state Win32 keeps: queue, windows,
// GDI objects, the emulated GAPI screen) and a driver (which supplies what only a host can:
// events, time, a place to show frames, a way to raise the window).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gx.h"
#include "platform/wince.h"

namespace platform {

class Driver {
 public:
  virtual ~Driver() = default;

  // Milliseconds since some start, wrapping at 32 bits (GetTickCount).
  virtual uint32_t Ticks() = 0;

  // Called by PeekMessageW when the thread's queue is empty: turn pending host events into
  // posted messages with PostHostMessage. A driver may pace the loop here; the core never
  // waits itself.
  virtual void Poll() = 0;

  // The game's main window was created, shown with a show-window code, or set full screen.
  virtual void WindowCreated(HWND window) { (void)window; }
  virtual void WindowShown(int showCommand) { (void)showCommand; }

  // GXEndDraw: one finished frame, width x height RGB565 pixels, packed rows, in the screen's
  // native portrait orientation.
  virtual void PresentFrame(const uint16_t* pixels, int width, int height) = 0;

  // Bring the game's window to the front (SetForegroundWindow, also from a second instance).
  // Whether the window is the foreground window is the input translator's to say: a driver
  // feeds it focus changes (platform/input.h).
  virtual void Raise() = 0;
};

// The driver in use; not owned. Null means no host: no ticks, no events, frames dropped.
void SetDriver(Driver* driver);
Driver* CurrentDriver();

// For the input translator: post a message to the game's main window as the window system
// would. Dropped while no main window exists. Drivers feed input through FeedInput instead.
void PostHostMessage(UINT message, WPARAM wParam, LPARAM lParam);

// The first window created in this process, or null.
HWND MainWindow();

// The emulated GAPI screen. Tests change it to reach the Parts' other display situations.
struct ScreenConfig {
  GXDisplayProperties properties{240, 320, 2, 480, 16, kfDirect | kfDirect565};
  bool failOpen = false;  // GXOpenDisplay returns 0 and sets the last error below
  DWORD openError = ERROR_NOT_READY;
  bool dramBuffer = false;     // GXIsDisplayDRAMBuffer reports non-zero
  bool failBeginDraw = false;  // GXBeginDraw yields null
};
ScreenConfig& Screen();

// What GAPI has been asked to do, for tests.
struct GapiCounters {
  int opens = 0;
  int closes = 0;
  int beginDraws = 0;  // calls that returned a frame buffer
  int endDraws = 0;
  int suspends = 0;
  int resumes = 0;
  bool drawing = false;  // between a successful GXBeginDraw and its GXEndDraw
  bool suspended = false;
};
const GapiCounters& Gapi();

// The instance handle that main() passes to WinMain. GetModuleFileNameW takes it, like null,
// as the executable.
HINSTANCE ProcessInstance();

// The show-window code of the last ShowWindow and the flags of the last SHFullScreen on the
// main window (-1 and 0 before any), for tests.
int LastShowCommand();
DWORD LastFullScreenFlags();

// Replaces the executable's path that GetModuleFileNameW reports (a host path, UTF-8,
// slashes). An empty path goes back to the real one.
void SetModulePathForTests(const std::string& hostPath);

// Forget every class, window and queued message, the screen configuration, the GAPI state,
// the last error, the rand sequence, the recorded show code and full-screen flags and the
// module path set for tests, and release the single-instance lock: a fresh process, for tests
// that start the system more than once. (The driver and the GDI objects are not touched.)
void ResetCore();

// Bitmaps and memory DCs created and not yet deleted (stock objects not counted), for tests.
int LiveGdiObjects();

}  // namespace platform
