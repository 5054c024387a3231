// The native portrait screen as the player reads it: turned a quarter turn counterclockwise,
// native x pointing up and native y pointing right.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/output_file.h"

namespace platform {

// The native portrait screen, and the same screen as the player reads it: native y to the
// right, native x up.
constexpr int kNativeWidth = 240;
constexpr int kNativeHeight = 320;
constexpr int kLandscapeWidth = kNativeHeight;
constexpr int kLandscapeHeight = kNativeWidth;

// Turns a packed native frame (nativeWidth x nativeHeight) into its landscape picture
// (nativeHeight wide, nativeWidth tall): landscape (X, Y) = native (nativeWidth - 1 - Y, X).
void RotateToLandscape(const uint16_t* native, int nativeWidth, int nativeHeight,
                       uint16_t* landscape);

// An RGB565 pixel's components widened to 8 bits with their top bits repeated below, so that
// 0 stays 0 and the largest value becomes 255.
struct Rgb8 {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};
Rgb8 ExpandRgb565(uint16_t pixel);

// Writes a packed native frame as the player sees it, as a PNG file, whole or not at all. False
// with a message naming the file when there is no frame (pixels null) or the file cannot be
// written.
bool WriteLandscapePng(const std::string& path, const uint16_t* pixels, int nativeWidth,
                       int nativeHeight, std::string& error);
// The same into a file opened already, which is then committed (or discarded on failure).
bool WriteLandscapePng(host::OutputFile& file, const uint16_t* pixels, int nativeWidth,
                       int nativeHeight, std::string& error);

}  // namespace platform
