// Full-screen access to the device's screen through GAPI, with a back buffer the size of the
// screen that each frame is composed in and then copied to the frame buffer.
#pragma once

#include <memory>

#include "gfx/surface.h"
#include "platform/gx.h"

class Display {
 public:
  // Opens the display for window and logs its properties; see the log for the outcome.
  explicit Display(HWND window);

  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // True when the frame buffer's address was obtained.
  bool BeginDraw();
  // Copies the back buffer to the frame buffer and ends the draw; GXEndDraw's result.
  int Present();
  void Close();

  GXDisplayProperties properties;
  void* frameBuffer;
  std::unique_ptr<Surface> backBuffer;  // null when no back buffer was created
};
