// The application base class: the executable's folder, the single full-screen main window, the
// display, the handler interface and the main loop.
#pragma once

#include <cstdint>
#include <memory>

#include "display/display.h"
#include "platform/wince.h"

class GameApp {
 public:
  GameApp();
  virtual ~GameApp();

  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  virtual void OnKeyUp() {}
  virtual void OnKeyDown() {}
  virtual void OnMouseMove(int32_t x, int32_t y) {
    (void)x;
    (void)y;
  }
  virtual void OnStylusUp(int32_t x, int32_t y) {
    (void)x;
    (void)y;
  }
  virtual void OnStylusDown(int32_t x, int32_t y) {
    (void)x;
    (void)y;
  }
  virtual void OnFrame(uint32_t tick) = 0;
  virtual bool OnInit() = 0;

  bool Init(HINSTANCE instance, int showCommand);
  bool CreateMainWindow(HINSTANCE instance, int showCommand);
  void RegisterWindowClass(HINSTANCE instance, LPCWSTR className);
  void Run();

  WCHAR moduleDirectory[255];
  HWND window;
  std::unique_ptr<Display> display;
  bool stopRequested;
};
