#include "gfx/draw.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "gfx/vectors.h"

// The strips' start columns are single-precision steps rounded one by one; with wider
// intermediates (x87 arithmetic) they would land elsewhere.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must round to single precision");

namespace {

using namespace gfx_vectors;

// A half-open range [lo, hi) of offsets; empty when lo >= hi.
struct Span {
  int64_t lo;
  int64_t hi;
};

// The offsets k in [0, n) for which a + k lies in [0, aLimit) and b + k in [0, bLimit). Worked in
// 64 bits so that no sum of 32-bit arguments overflows.
TANVEK_INLINE Span Overlap(int64_t n, int64_t a, int64_t aLimit, int64_t b, int64_t bLimit) {
  Span s{0, n};
  if (-a > s.lo) s.lo = -a;
  if (-b > s.lo) s.lo = -b;
  if (aLimit - a < s.hi) s.hi = aLimit - a;
  if (bLimit - b < s.hi) s.hi = bLimit - b;
  return s;
}

#if defined(TANVEK_VECTORS)
// One vector of pixels of from over as many of to, key-coloured ones leaving to's value.
template <typename V>
TANVEK_INLINE void KeyedBlock(const uint16_t* from, uint16_t* to, const V& keys) {
  V source;
  V target;
  Load(source, from);
  Load(target, to);
  Merge(target, source, keys);
  Store(to, target);
}

// Keyed row copies between pixel stores that do not overlap, a vector V at a time, the last
// vector placed flush with the end: it blends some pixels a second time, with the same result,
// so that no pixel is left to a loop of its own. The last vector is read before the others are
// written, because reading pixels that a write has just changed in part would wait for that
// write. Rows shorter than V take eight-pixel vectors.
template <typename V>
struct KeyedRows {
  template <typename W>
  static TANVEK_INLINE void Blocks(const uint16_t* from, uint16_t* to, size_t n, uint16_t key) {
    constexpr size_t kLanes = sizeof(W) / sizeof(uint16_t);
    W keys;
    Splat(keys, key);
    W lastSource;
    W last;
    Load(lastSource, from + n - kLanes);
    Load(last, to + n - kLanes);
    for (size_t i = 0; i + kLanes < n; i += kLanes) {
      KeyedBlock(from + i, to + i, keys);
    }
    Merge(last, lastSource, keys);
    Store(to + n - kLanes, last);
  }

  static TANVEK_INLINE void Copy(const uint16_t* from, uint16_t* to, size_t n, uint16_t key) {
    if (n >= sizeof(V) / sizeof(uint16_t)) {
      Blocks<V>(from, to, n, key);
    } else if (n >= 8) {
      Blocks<Lanes>(from, to, n, key);
    } else {
      for (size_t i = 0; i < n; ++i) {
        if (from[i] != key) to[i] = from[i];
      }
    }
  }
};
#endif

// Copies n pixels, leaving out those equal to key, in order from the first: for a destination
// that may share its store with the source. Eight at a time where the compiler offers vectors.
void KeyedCopyInOrder(const uint16_t* from, uint16_t* to, size_t n, uint16_t key) {
  size_t i = 0;
#if defined(TANVEK_VECTORS)
  Lanes keys;
  Splat(keys, key);
  for (; i + 8 <= n; i += 8) {
    KeyedBlock<Lanes>(from + i, to + i, keys);
  }
#endif
  for (; i < n; ++i) {
    const uint16_t p = from[i];
    if (p != key) {
      to[i] = p;
    }
  }
}

// A rectangle's rows, for keyed copies.
struct Rect {
  const uint16_t* from;  // first pixel of the first row
  uint16_t* to;
  size_t run;  // pixels per row
  int64_t rows;
  size_t fromStep;
  size_t toStep;
  uint16_t key;
};

// Rows are addressed by offsets from the first, so that no pointer is formed past the last row.
template <typename Rows>
TANVEK_INLINE void KeyedRect(const Rect& r) {
  // Kept in locals: the row copies' stores could otherwise be taken to change r.
  const uint16_t* const from = r.from;
  uint16_t* const to = r.to;
  const size_t run = r.run;
  const size_t fromStep = r.fromStep;
  const size_t toStep = r.toStep;
  const uint16_t key = r.key;
  const size_t rows = static_cast<size_t>(r.rows);
  for (size_t j = 0; j < rows; ++j) {
    Rows::Copy(from + j * fromStep, to + j * toStep, run, key);
  }
}

#if defined(TANVEK_VECTORS)
void KeyedRectNarrow(const Rect& r) { KeyedRect<KeyedRows<Lanes>>(r); }
#endif

#if defined(TANVEK_WIDE)
__attribute__((target("avx2"))) void KeyedRectWide(const Rect& r) { KeyedRect<KeyedRows<Wide>>(r); }
#endif

// Zero, but read through volatile, so the compiler cannot know it: a product whose bits are
// xor-ed with it is a value the compiler must round to single precision and keep, and never the
// multiply half of a fused multiply-add, whatever contraction flags the build is given.
volatile uint32_t opaqueZero = 0;

TANVEK_INLINE float Rounded(float product, uint32_t zero) {
  // The bits through memcpy: std::bit_cast is missing from some targets' C++ libraries.
  uint32_t bits;
  std::memcpy(&bits, &product, sizeof bits);
  bits ^= zero;
  float rounded;
  std::memcpy(&rounded, &bits, sizeof rounded);
  return rounded;
}

// One call's band, its rows and columns already cut to both images.
struct Band {
  const uint16_t* from;  // source pixel store
  uint16_t* to;          // destination pixel store
  int64_t fromStep;      // source width
  int64_t toStep;        // destination width
  int64_t sx;
  int64_t sy;
  int64_t dy;
  Span rows;  // band rows inside both images
  Span cols;  // band columns inside the source
  float rowsF;
  uint32_t zero;
};

// Where one strip of the band goes: its offset and its edges.
struct Edges {
  int64_t dx;
  float riseF;
  float edgeF;
};

// Row copies between stores that do not overlap. Usual and CopyUsual let a row copy offer a
// shorter way for the lengths that most rows have; these have none.
struct PlainRows {
  template <typename I>
  static TANVEK_INLINE bool Usual(I) {
    return false;
  }
  static TANVEK_INLINE void CopyUsual(const uint16_t*, uint16_t*, size_t) {}
  static TANVEK_INLINE void Copy(const uint16_t* from, uint16_t* to, size_t n) {
    std::memcpy(to, from, n * sizeof(uint16_t));
  }
};

// Row copies for a destination that may share its store with the source.
struct OverlappingRows {
  template <typename I>
  static TANVEK_INLINE bool Usual(I) {
    return false;
  }
  static TANVEK_INLINE void CopyUsual(const uint16_t*, uint16_t*, size_t) {}
  static TANVEK_INLINE void Copy(const uint16_t* from, uint16_t* to, size_t n) {
    std::memmove(to, from, n * sizeof(uint16_t));
  }
};

#if defined(TANVEK_WIDE)

// Row copies in 32-byte moves, for code built for AVX2: a row takes its first and last moves,
// which overlap in the middle (writing some pixels twice, with the same values), so that a row
// of 16 to 64 pixels, as the walls' rows are, takes a fixed two or four moves.
struct WideRows {
  // 32 to 64 pixels, the length of the walls' rows, in four moves.
  template <typename I>
  static TANVEK_INLINE bool Usual(I n) {
    return static_cast<uint64_t>(static_cast<int64_t>(n) - 32) <= 32;
  }

  static TANVEK_INLINE void CopyUsual(const uint16_t* from, uint16_t* to, size_t n) {
    Wide a, b, c, e;
    Load(a, from);
    Load(b, from + 16);
    Load(c, from + n - 32);
    Load(e, from + n - 16);
    Store(to, a);
    Store(to + 16, b);
    Store(to + n - 32, c);
    Store(to + n - 16, e);
  }

  static TANVEK_INLINE void Copy(const uint16_t* from, uint16_t* to, size_t n) {
    if (n >= 16 && n < 32) {
      Wide a, b;
      Load(a, from);
      Load(b, from + n - 16);
      Store(to, a);
      Store(to + n - 16, b);
    } else {
      std::memcpy(to, from, n * sizeof(uint16_t));
    }
  }
};
#endif

// Draws the N strips of a band row by row, the last row first, up to 64 rows at a time: first
// each row's start columns and the part of each strip's row that lies inside the destination,
// eight rows to a step (a fixed count, which the compiler does several to a vector register),
// then the copies. The strips of a row are copied in the order given, and no two band rows share
// a destination pixel, so for stores that do not overlap the pixels are those of drawing the
// strips one after the other. I is the integer type the columns are worked out in: 32 bits when
// every column sum fits, else 64.
template <typename I, typename Rows, int N>
TANVEK_INLINE void DrawRows(const Band& s, const Edges (&edges)[N]) {
  constexpr int32_t kChunk = 64;
  constexpr int32_t kStep = 8;
  I skip[N][kChunk];   // band columns left of the destination
  I at[N][kChunk];     // destination column of the first pixel copied
  I count[N][kChunk];  // pixels copied; none when not positive
  const I colsLo = static_cast<I>(s.cols.lo);
  const I colsHi = static_cast<I>(s.cols.hi);
  const I width = static_cast<I>(s.toStep);
  const int64_t fromStep = s.fromStep;
  const int64_t toStep = s.toStep;
  // Kept in locals: the row copies' stores could otherwise be taken to change s.
  const uint16_t* const from = s.from;
  uint16_t* const to = s.to;
  for (int64_t top = s.rows.hi; top > s.rows.lo; top -= kChunk) {
    const int64_t bottom = std::max(top - kChunk, s.rows.lo);
    const int64_t steps = (top - bottom + kStep - 1) / kStep;
    const int64_t base = top - steps * kStep;  // as low as bottom - 7, never below -7
    for (int64_t k = 0; k < steps; ++k) {
      const int32_t first = static_cast<int32_t>(base + k * kStep);
      float quotients[kStep];
      for (int32_t j = 0; j < kStep; ++j) {
        quotients[j] = static_cast<float>(first + j) / s.rowsF;
      }
      for (int32_t n = 0; n < N; ++n) {
        const Edges e = edges[n];
        const I dx = static_cast<I>(e.dx);
        I* const skipStep = skip[n] + k * kStep;
        I* const atStep = at[n] + k * kStep;
        I* const countStep = count[n] + k * kStep;
        for (int32_t j = 0; j < kStep; ++j) {
          // One rounding after each single-precision step, divide, multiply, add; then
          // truncation toward zero. Departure: the original added dx in 32 bits, which
          // overflows for extreme edges and offsets; here such a row lands where it truly
          // falls, off the image.
          const I x0 = static_cast<I>(Rounded(quotients[j] * e.riseF, s.zero) + e.edgeF) + dx;
          const I lo = std::max(colsLo, static_cast<I>(-x0));
          const I hi = std::min(colsHi, static_cast<I>(width - x0));
          skipStep[j] = lo;
          atStep[j] = x0 + lo;
          countStep[j] = hi - lo;
        }
      }
    }
    int64_t fromRow = (s.sy + top - 1) * fromStep + s.sx;
    int64_t toRow = (s.dy + top - 1) * toStep;
    for (int64_t i = top - 1 - base; i >= bottom - base;
         --i, fromRow -= fromStep, toRow -= toStep) {
      // Unrolled: a loop's own steps and tests, per row and strip, would cost about as much as
      // the row's few moves.
#pragma GCC unroll 2
      for (int32_t n = 0; n < N; ++n) {
        // Pointers are formed only for rows that are copied, which lie inside both images.
        const I c = count[n][i];
        const int64_t f = fromRow + skip[n][i];
        const int64_t t = toRow + at[n][i];
        if (Rows::Usual(c)) {
          Rows::CopyUsual(from + f, to + t, static_cast<size_t>(c));
        } else if (c > 0) {
          Rows::Copy(from + f, to + t, static_cast<size_t>(c));
        }
      }
    }
  }
}

template <int N>
void DrawRowsNarrow(const Band& s, const Edges (&e)[N]) {
  DrawRows<int32_t, PlainRows, N>(s, e);
}

template <int N>
void DrawRowsGeneral(const Band& s, const Edges (&e)[N]) {
  DrawRows<int64_t, OverlappingRows, N>(s, e);
}

#if defined(TANVEK_WIDE)
template <int N>
__attribute__((target("avx2"))) void DrawRowsWide(const Band& s, const Edges (&e)[N]) {
  DrawRows<int32_t, WideRows, N>(s, e);
}
#endif

// The band of a call: false when none of it lies inside both images. Departure: the original
// read the band without testing the source; rows and columns outside the source are left out
// here, as destination pixels outside the image always were.
bool CutBand(const Surface& source, Surface& destination, int32_t sx, int32_t sy, int32_t w,
             int32_t h, int32_t dy, Band& band) {
  if (h <= 0 || w <= 0) {
    return false;
  }
  const Span rows = Overlap(h, sy, source.height, dy, destination.height);
  const Span cols = Overlap(w, sx, source.width, 0, INT64_MAX);
  if (rows.lo >= rows.hi || cols.lo >= cols.hi) {
    return false;
  }
  band = Band{.from = source.pixels,
              .to = destination.pixels,
              .fromStep = source.width,
              .toStep = destination.width,
              .sx = sx,
              .sy = sy,
              .dy = dy,
              .rows = rows,
              .cols = cols,
              .rowsF = static_cast<float>(h),
              .zero = opaqueZero};
  return true;
}

Edges EdgesOf(int32_t dx, int32_t edge0, int32_t edge1) {
  const int32_t rise =
      static_cast<int32_t>(static_cast<uint32_t>(edge1) - static_cast<uint32_t>(edge0));
  return {dx, static_cast<float>(rise), static_cast<float>(edge0)};
}

// A row's quotient lies between -7 and 1 (the rows worked out together reach up to seven below
// the band), so its start column lies within |edge0| + 7 |rise| and a rounding of zero. When
// that, dx, the destination's width and the band's width are all below 2^27, every column sum
// fits in 32 bits.
bool Small(const Band& band, int32_t dx, int32_t edge0, int32_t edge1) {
  constexpr int64_t kSmall = int64_t{1} << 27;
  const int32_t rise =
      static_cast<int32_t>(static_cast<uint32_t>(edge1) - static_cast<uint32_t>(edge0));
  return std::abs(int64_t{edge0}) + std::abs(int64_t{rise}) < kSmall &&
         std::abs(int64_t{dx}) < kSmall && band.toStep < kSmall && band.cols.hi < kSmall;
}

// The strips of a band, in 32-bit columns unless small is false, through the widest row copies
// this processor takes; through copies in order when the images share a store.
template <int N>
void DrawBand(const Band& band, const Edges (&edges)[N], bool small, bool overlapping) {
  if (!small || overlapping) {
    DrawRowsGeneral(band, edges);
    return;
  }
#if defined(TANVEK_WIDE)
  if (UseWide()) {
    DrawRowsWide(band, edges);
    return;
  }
#endif
  DrawRowsNarrow(band, edges);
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
    if (!StoresOverlap(source, destination)) {
#if defined(TANVEK_WIDE)
      if (UseWide()) {
        KeyedRectWide({from, to, run, count, sourceStep, destinationStep, key});
        return;
      }
#endif
#if defined(TANVEK_VECTORS)
      KeyedRectNarrow({from, to, run, count, sourceStep, destinationStep, key});
      return;
#endif
    }
    for (int64_t j = 0; j < count; ++j, from += sourceStep, to += destinationStep) {
      KeyedCopyInOrder(from, to, run, key);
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
  Band band;
  if (!CutBand(source, destination, sx, sy, w, h, dy, band)) {
    return;
  }
  const Edges edges[1] = {EdgesOf(dx, edge0, edge1)};
  DrawBand(band, edges, Small(band, dx, edge0, edge1), StoresOverlap(source, destination));
}

void DrawSkewedStrips(const Surface& source, Surface& destination, int32_t sx, int32_t sy,
                      int32_t w, int32_t h, int32_t dy, const StripEdges& first,
                      const StripEdges& second) {
  // Within one store the second strip must read what the first wrote, in any row: one strip
  // after the other.
  if (StoresOverlap(source, destination)) {
    DrawSkewedStrip(source, destination, sx, sy, w, h, first.dx, dy, first.edge0, first.edge1);
    DrawSkewedStrip(source, destination, sx, sy, w, h, second.dx, dy, second.edge0, second.edge1);
    return;
  }
  Band band;
  if (!CutBand(source, destination, sx, sy, w, h, dy, band)) {
    return;
  }
  const Edges edges[2] = {EdgesOf(first.dx, first.edge0, first.edge1),
                          EdgesOf(second.dx, second.edge0, second.edge1)};
  const bool small = Small(band, first.dx, first.edge0, first.edge1) &&
                     Small(band, second.dx, second.edge0, second.edge1);
  DrawBand(band, edges, small, false);
}
