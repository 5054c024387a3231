#include "gfx/draw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// A half-open range [lo, hi) of offsets; empty when lo >= hi.
struct Span {
  int64_t lo;
  int64_t hi;
};

// The offsets k in [0, n) for which a + k lies in [0, aLimit) and b + k in [0, bLimit). Worked in
// 64 bits so that no sum of 32-bit arguments overflows.
Span Overlap(int64_t n, int64_t a, int64_t aLimit, int64_t b, int64_t bLimit) {
  Span s{0, n};
  s.lo = std::max({s.lo, -a, -b});
  s.hi = std::min({s.hi, aLimit - a, bLimit - b});
  return s;
}

// Copies n pixels, leaving out those equal to key. Eight at a time where the compiler offers
// vector types: a key-coloured pixel keeps the destination's value, the others take the source's.
void KeyedCopy(const uint16_t* from, uint16_t* to, size_t n, uint16_t key) {
  size_t i = 0;
#if defined(__GNUC__)
  typedef uint16_t Lanes __attribute__((vector_size(16)));
  const Lanes keys = {key, key, key, key, key, key, key, key};
  for (; i + 8 <= n; i += 8) {
    Lanes source;
    Lanes destination;
    std::memcpy(&source, from + i, sizeof(Lanes));
    std::memcpy(&destination, to + i, sizeof(Lanes));
    const Lanes keep = reinterpret_cast<Lanes>(source == keys);
    const Lanes merged = (destination & keep) | (source & ~keep);
    std::memcpy(to + i, &merged, sizeof(Lanes));
  }
#endif
  for (; i < n; ++i) {
    const uint16_t p = from[i];
    if (p != key) {
      to[i] = p;
    }
  }
}

}  // namespace

void BlitRect(const Surface& source, Surface& destination, int32_t sx, int32_t sy, int32_t w,
              int32_t h, int32_t dx, int32_t dy) {
  if (w <= 0 || h <= 0) {
    return;
  }
  // Departure: the original copied the whole rectangle without a bounds test, trusting its
  // callers; only the part inside both images is copied here, so a wrong rectangle cannot read or
  // write outside a pixel store. Rectangles that lie inside both images copy exactly as before.
  const Span cols = Overlap(w, sx, source.width, dx, destination.width);
  const Span rows = Overlap(h, sy, source.height, dy, destination.height);
  if (cols.lo >= cols.hi || rows.lo >= rows.hi) {
    return;
  }
  const size_t run = static_cast<size_t>(cols.hi - cols.lo);
  const size_t sourceStep = static_cast<size_t>(source.width);
  const size_t destinationStep = static_cast<size_t>(destination.width);
  const uint16_t* from = source.pixels + static_cast<size_t>(sy + rows.lo) * sourceStep +
                         static_cast<size_t>(sx + cols.lo);
  uint16_t* to = destination.pixels + static_cast<size_t>(dy + rows.lo) * destinationStep +
                 static_cast<size_t>(dx + cols.lo);
  const int64_t count = rows.hi - rows.lo;
  if (source.useColorKey) {
    const uint16_t key = source.colorKey;
    for (int64_t j = 0; j < count; ++j, from += sourceStep, to += destinationStep) {
      KeyedCopy(from, to, run, key);
    }
  } else {
    for (int64_t j = 0; j < count; ++j, from += sourceStep, to += destinationStep) {
      std::memmove(to, from, run * sizeof(uint16_t));
    }
  }
}

void Blit(const Surface& source, Surface& destination, int32_t dx, int32_t dy) {
  BlitRect(source, destination, 0, 0, source.width, source.height, dx, dy);
}

void DrawSkewedStrip(const Surface& source, Surface& destination, int32_t sx, int32_t sy, int32_t w,
                     int32_t h, int32_t dx, int32_t dy, int32_t edge0, int32_t edge1) {
  if (h <= 0) {
    return;
  }
  const float rowsF = static_cast<float>(h);
  const int32_t rise =
      static_cast<int32_t>(static_cast<uint32_t>(edge1) - static_cast<uint32_t>(edge0));
  const float riseF = static_cast<float>(rise);
  const float edgeF = static_cast<float>(edge0);
  const size_t sourceStep = static_cast<size_t>(source.width);
  const size_t destinationStep = static_cast<size_t>(destination.width);
  for (int32_t d = h - 1; d >= 0; --d) {
    // One rounding after each single-precision step, divide, multiply, add: the volatile stores
    // keep the compiler from fusing the multiply and add or keeping wider intermediates.
    volatile float quotient = static_cast<float>(d) / rowsF;
    volatile float product = quotient * riseF;
    volatile float start = product + edgeF;
    const int64_t y = static_cast<int64_t>(dy) + d;
    if (y < 0 || y >= destination.height) {
      continue;
    }
    // Departure: the original read the band without testing the source; rows and columns outside
    // the source are left out here, as destination pixels outside the image always were.
    const int64_t sourceRow = static_cast<int64_t>(sy) + d;
    if (sourceRow < 0 || sourceRow >= source.height) {
      continue;
    }
    // The start column is truncated toward zero.
    // Departure: the original added dx in 32 bits, which overflows for extreme edges and
    // offsets; in 64 bits such a row lands where it truly falls, off the image.
    const int64_t x0 = static_cast<int64_t>(start) + dx;
    const Span cols = Overlap(w, sx, source.width, x0, destination.width);
    if (cols.lo >= cols.hi) {
      continue;
    }
    const uint16_t* from = source.pixels + static_cast<size_t>(sourceRow) * sourceStep +
                           static_cast<size_t>(sx + cols.lo);
    uint16_t* to = destination.pixels + static_cast<size_t>(y) * destinationStep +
                   static_cast<size_t>(x0 + cols.lo);
    std::memmove(to, from, static_cast<size_t>(cols.hi - cols.lo) * sizeof(uint16_t));
  }
}
