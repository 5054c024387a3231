// The geometry of the window driver, free of SDL so that tests can drive it: where the
// landscape picture sits in the window, and how a window position becomes a native stylus
// position.
#pragma once

#include <cstdint>

#include "platform/landscape.h"

namespace platform::sdl {

// The native portrait screen the window shows, and as the player reads it.
using ::platform::kLandscapeHeight;
using ::platform::kLandscapeWidth;
using ::platform::kNativeHeight;
using ::platform::kNativeWidth;
constexpr int kMaxDefaultScale = 4;

// The whole-number scale of a new window: the requested one, or for 0 the largest (at most
// kMaxDefaultScale, at least 1) at which the picture fits the desktop's usable area.
int ChooseScale(int requested, int usableWidth, int usableHeight);

// The picture's place in the window's drawable area, in output pixels: the largest whole
// scale (at least 1) that fits, centred; the rest is letterbox. A window smaller than the
// picture shows it at scale 1, centred and cut at the edges.
struct Viewport {
  int x = 0;
  int y = 0;
  int scale = 1;
  int width = kLandscapeWidth;    // picture width * scale
  int height = kLandscapeHeight;  // picture height * scale
};
Viewport FitLandscape(int outputWidth, int outputHeight, int pictureWidth = kLandscapeWidth,
                      int pictureHeight = kLandscapeHeight);

struct NativePoint {
  int32_t x = 0;
  int32_t y = 0;
};

// A landscape pixel (X to the right, Y down) to the native pixel it shows, clamped to the
// screen: x = nativeWidth - 1 - Y, y = X.
NativePoint LandscapeToNative(int32_t landscapeX, int32_t landscapeY,
                              int nativeWidth = kNativeWidth, int nativeHeight = kNativeHeight);

// A position in output pixels (fractions allowed, as touch reports them) to the native pixel
// under it, for the picture placed at viewport. Positions in the letterbox or outside the
// window give the nearest screen pixel.
NativePoint OutputToNative(double outputX, double outputY, const Viewport& viewport);

}  // namespace platform::sdl
