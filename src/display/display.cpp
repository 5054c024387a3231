#include "display/display.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "log/log.h"

Display::Display(HWND window) : properties{}, frameBuffer(nullptr), backBuffer() {
  LogText("Opening display...\n");
  if (GXOpenDisplay(window, GX_FULLSCREEN) == 0) {
    LogText("Error");
    LogInt(static_cast<int32_t>(GetLastError()));
    return;
  }

  properties = GXGetDisplayProperties();
  LogText("Display properties:\n");
  LogText("Screen Width:");
  LogInt(static_cast<int32_t>(properties.cxWidth));
  LogText("\nScreen Height: ");
  LogInt(static_cast<int32_t>(properties.cyHeight));
  LogText("\nBPP: ");
  LogInt(properties.cBPP);
  LogText("\nFormat: ");
  LogInt(static_cast<int32_t>(properties.ffFormat));
  LogText("\n");

  if (GXIsDisplayDRAMBuffer() != 0) {
    LogText("Nonstandard display\n");
    return;
  }
  LogText("Standard display\n");

  // Departure: the original passed the reported size on unchecked; a size that does not fit a
  // signed 32-bit dimension is treated as a failed allocation instead of becoming a negative one.
  if (properties.cxWidth > INT32_MAX || properties.cyHeight > INT32_MAX) return;
  backBuffer.reset(new (std::nothrow) Surface(static_cast<int32_t>(properties.cxWidth),
                                              static_cast<int32_t>(properties.cyHeight)));
  // A Surface whose pixel store could not be allocated is empty: that is no back buffer.
  if (backBuffer != nullptr && backBuffer->pixels == nullptr) backBuffer.reset();
}

bool Display::BeginDraw() {
  frameBuffer = GXBeginDraw();
  if (frameBuffer == nullptr) return false;
  if (backBuffer == nullptr) {
    // Departure: the original returned true here and the frame path read the missing back
    // buffer; we end the draw that GAPI began, so it never stays mid-draw, and drop the frame.
    GXEndDraw();
    return false;
  }
  return true;
}

int Display::Present() {
  // Present follows a BeginDraw that returned true, so both exist; a stray call without them
  // copies nothing and ends no draw that was not begun.
  if (backBuffer == nullptr || frameBuffer == nullptr) return 0;

  const Surface& source = *backBuffer;
  const int64_t screenWidth = properties.cxWidth;
  const int64_t screenHeight = properties.cyHeight;
  const int32_t xPitch = properties.cbxPitch;
  const int32_t yPitch = properties.cbyPitch;

  if (xPitch == 2 && yPitch == 2 * screenWidth) {
    // Packed rows: one block copy.
    // Departure: the original copied the back buffer's size unchecked; we never write past the
    // frame buffer's reported size.
    int64_t count = static_cast<int64_t>(source.width) * source.height;
    if (count > screenWidth * screenHeight) count = screenWidth * screenHeight;
    if (count > 0) std::memcpy(frameBuffer, source.pixels, static_cast<size_t>(count) * 2);
  } else {
    // Departure: the original assumed packed rows whatever the pitches; we honour the reported
    // pitches so that a rotated or padded frame buffer gets the picture in place, not overrun.
    const int64_t columns = source.width < screenWidth ? source.width : screenWidth;
    const int64_t rows = source.height < screenHeight ? source.height : screenHeight;
    uint8_t* const origin = static_cast<uint8_t*>(frameBuffer);
    for (int64_t y = 0; y < rows; ++y) {
      const uint16_t* from = source.pixels + y * source.width;
      uint8_t* rowStart = origin + static_cast<ptrdiff_t>(y * yPitch);
      if (xPitch == 2) {
        std::memcpy(rowStart, from, static_cast<size_t>(columns) * 2);
      } else {
        for (int64_t x = 0; x < columns; ++x) {
          std::memcpy(rowStart + static_cast<ptrdiff_t>(x * xPitch), from + x, 2);
        }
      }
    }
  }
  return GXEndDraw();
}

void Display::Close() {
  GXCloseDisplay();
  backBuffer.reset();
}
