// Small helpers shared by the imaging tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "gfx/surface.h"
#include "gfx/vectors.h"

inline uint16_t& At(Surface& s, int32_t x, int32_t y) {
  return s.pixels[static_cast<int64_t>(y) * s.width + x];
}

inline uint16_t At(const Surface& s, int32_t x, int32_t y) {
  return s.pixels[static_cast<int64_t>(y) * s.width + x];
}

// Sets every pixel to f(x, y).
inline void Paint(Surface& s, const std::function<uint16_t(int32_t, int32_t)>& f) {
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      At(s, x, y) = f(x, y);
    }
  }
}

// A value unique to each pixel of an image up to 256 pixels wide and 255 high, never 0x0000.
inline uint16_t Tag(int32_t x, int32_t y) { return static_cast<uint16_t>(((y + 1) << 8) | x); }

// Runs check twice: with the copies this processor takes (32-byte ones where it has AVX2) and
// with the 16-byte ones every processor takes, so that both are tested on one machine.
template <typename F>
void OnBothVectorWidths(F check) {
  for (const bool narrow : {false, true}) {
    gfx_vectors::narrowOnly = narrow;
    SCOPED_TRACE(narrow ? "16-byte copies" : "copies this processor takes");
    check();
  }
  gfx_vectors::narrowOnly = false;
}
