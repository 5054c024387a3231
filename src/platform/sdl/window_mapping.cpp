/*
 * Turns window sizes into a whole-number scale and a centred viewport, and takes window positions
 * back through that viewport to native pixels, with a quarter turn at the end.
 */
#include "platform/sdl/window_mapping.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

int ChooseScale(int requested, int usableWidth, int usableHeight) {
  if (requested > 0) return requested;
  int scale = kMaxDefaultScale;
  // Both sides must fit, so the tighter one decides; at 1 the loop stops even if the picture is
  // still too large.
  while (scale > 1 &&
         (kLandscapeWidth * scale > usableWidth || kLandscapeHeight * scale > usableHeight)) {
    --scale;
  }
  return scale;
}

Viewport FitLandscape(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight) {
  Viewport viewport;
  int scale = 1;
  if (pictureWidth > 0 && pictureHeight > 0) {
    // Integer division gives the whole scales each side allows: a 1000x500 output and a 320x240
    // picture give min(3, 2) = 2, so 640x480 at x 180, y 10.
    scale = std::max(1, std::min(outputWidth / pictureWidth, outputHeight / pictureHeight));
  }
  viewport.scale = scale;
  viewport.width = pictureWidth * scale;
  viewport.height = pictureHeight * scale;
  viewport.x = (outputWidth - viewport.width) / 2;
  viewport.y = (outputHeight - viewport.height) / 2;
  return viewport;
}

NativePoint LandscapeToNative(int32_t landscapeX, int32_t landscapeY, int nativeWidth,
                              int nativeHeight) {
  const int32_t column = std::clamp<int32_t>(landscapeX, 0, nativeHeight - 1);
  const int32_t row = std::clamp<int32_t>(landscapeY, 0, nativeWidth - 1);
  // On a 240x320 native screen, landscape (0, 0) is native (239, 0) and (319, 239) is (0, 319).
  return NativePoint{nativeWidth - 1 - row, column};
}

NativePoint OutputToNative(double outputX, double outputY, const Viewport& viewport) {
  const int scale = std::max(1, viewport.scale);
  // The quarter turn swaps the sides, so the viewport's height gives the native width.
  const int nativeWidth = viewport.height / scale;
  const int nativeHeight = viewport.width / scale;
  // Clamp before converting, so that far-away positions cannot overflow the integer.
  const double limit = 1 << 20;
  const double column = std::clamp(std::floor((outputX - viewport.x) / scale), -limit, limit);
  const double row = std::clamp(std::floor((outputY - viewport.y) / scale), -limit, limit);
  return LandscapeToNative(static_cast<int32_t>(column), static_cast<int32_t>(row), nativeWidth,
                           nativeHeight);
}

}  // namespace platform::sdl
