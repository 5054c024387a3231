// Hooks for tests: the emulated screen's configuration, what GAPI was asked to do, the show code
// and full-screen flags, the executable's path, the live GDI objects, and a fresh start.
#pragma once

#include <string>

#include "platform/driver.h"
#include "platform/gx.h"
#include "platform/wince.h"

namespace platform {

// The emulated GAPI screen. Tests change it to reach the display situations other devices
// present: other sizes and pitches, a failed open, a DRAM buffer, a failed draw.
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
