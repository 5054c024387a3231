#include "gfx/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "gfx/vectors.h"

uint16_t PackRgb565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r & 0xF8u) << 8) | ((g & 0xFCu) << 3) | ((b & 0xFFu) >> 3));
}

namespace {

// Sets n pixels from p on to c. The whole-image fill runs every frame, so on x86 it uses the
// string store, which writes whole cache lines at the speed of memset.
void FillPixels(uint16_t* p, size_t n, uint16_t c) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ __volatile__("rep stosw" : "+D"(p), "+c"(n) : "a"(c) : "memory");
#else
  std::fill_n(p, n, c);
#endif
}

using namespace gfx_vectors;

// The rows of a rectangle to set: rows of run pixels, step apart, from p on.
struct Rows {
  uint16_t* p;
  size_t run;
  int64_t rows;
  size_t step;
  uint16_t c;
};

// Sets the rows a vector V at a time, the last store of each row placed flush with its end (it
// may set some pixels twice); rows shorter than V take eight-pixel stores, or single pixels
// below eight. The rectangles filled are narrow (the obstacle, the menu's buttons), so a call
// to a general routine per row, or a loop one pixel at a time, would cost more than the stores.
template <typename V>
TANVEK_INLINE void FillRows(const Rows& r) {
  constexpr size_t kLanes = sizeof(V) / sizeof(uint16_t);
  V wide;
  Splat(wide, r.c);
  uint16_t narrow[8];
  for (uint16_t& pixel : narrow) pixel = r.c;
  const size_t run = r.run;
  const size_t rows = static_cast<size_t>(r.rows);
  for (size_t y = 0; y < rows; ++y) {
    uint16_t* const row = r.p + y * r.step;
    if (run >= kLanes) {
      for (size_t i = 0; i + kLanes < run; i += kLanes) {
        Store(row + i, wide);
      }
      Store(row + run - kLanes, wide);
    } else if (run >= 8) {
      std::memcpy(row, narrow, sizeof narrow);
      std::memcpy(row + run - 8, narrow, sizeof narrow);
    } else {
      for (size_t i = 0; i < run; ++i) {
        row[i] = r.c;
      }
    }
  }
}

#if defined(TANVEK_VECTORS)
void FillRowsNarrow(const Rows& r) { FillRows<Lanes>(r); }
#endif

#if defined(TANVEK_WIDE)
__attribute__((target("avx2"))) void FillRowsWide(const Rows& r) { FillRows<Wide>(r); }
#endif

}  // namespace

Surface::Surface()
    : width(0), height(0), ownsPixels(false), pixels(nullptr), colorKey(0), useColorKey(false) {}

Surface::Surface(int32_t width_, int32_t height_)
    : width(width_),
      height(height_),
      ownsPixels(true),
      pixels(nullptr),
      colorKey(0),
      useColorKey(false) {
  // Departure: the original took any size and wrote through whatever the allocator returned; a
  // negative size, a pixel count beyond 32-bit indexing or a failed allocation gives the empty
  // image here, so no later operation reads or writes through a null or undersized store.
  const int64_t count = static_cast<int64_t>(width_) * height_;
  if (width_ >= 0 && height_ >= 0 && count <= INT32_MAX) {
    pixels = new (std::nothrow) uint16_t[static_cast<size_t>(count)];
  }
  if (pixels == nullptr) {
    width = 0;
    height = 0;
    ownsPixels = false;
  }
}

Surface::~Surface() {
  if (ownsPixels) {
    delete[] pixels;
  }
}

void Surface::SetColorKey(uint16_t key) {
  colorKey = key;
  useColorKey = true;
}

void Surface::RotateClockwise() {
  const int32_t w = width;
  const int32_t h = height;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (pixels == nullptr) {
    return;
  }
  // Departure: the original did not test the temporary copy; if it cannot be allocated the image
  // stays as it was rather than being turned through a null pointer.
  uint16_t* copy = new (std::nothrow) uint16_t[count];
  if (copy == nullptr) {
    return;
  }
  std::memcpy(copy, pixels, count * sizeof(uint16_t));
  width = h;
  height = w;
  for (int32_t i = 0; i < h; ++i) {
    const uint16_t* from = copy + static_cast<size_t>(i) * w;
    uint16_t* to = pixels + (h - 1 - i);
    for (int32_t j = 0; j < w; ++j) {
      to[static_cast<size_t>(j) * h] = from[j];
    }
  }
  delete[] copy;
}

void Surface::Fill(uint8_t r, uint8_t g, uint8_t b) {
  if (pixels == nullptr) {
    return;
  }
  const uint16_t c = PackRgb565(r, g, b);
  FillPixels(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), c);
}

void Surface::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g,
                       uint8_t b) {
  if (x2 < 0 || y2 < 0) {
    return;
  }
  if (x1 > width || y1 > height) {
    return;
  }
  if (x1 < 0) {
    x1 = 0;
  }
  if (y1 < 0) {
    y1 = 0;
  }
  if (x2 >= width) {
    x2 = width - 1;
  }
  if (y2 >= height) {
    y2 = height - 1;
  }
  const uint16_t c = PackRgb565(r, g, b);
  if (x1 > x2 || y1 > y2) {
    return;
  }
  const size_t step = static_cast<size_t>(width);
  const Rows rows{pixels + static_cast<size_t>(y1) * step + static_cast<size_t>(x1),
                  static_cast<size_t>(x2 - x1) + 1, int64_t{y2} - y1 + 1, step, c};
#if defined(TANVEK_WIDE)
  if (UseWide()) {
    FillRowsWide(rows);
    return;
  }
#endif
#if defined(TANVEK_VECTORS)
  FillRowsNarrow(rows);
#else
  for (int64_t y = 0; y < rows.rows; ++y) {
    std::fill_n(rows.p + static_cast<size_t>(y) * step, rows.run, c);
  }
#endif
}
