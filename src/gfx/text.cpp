#include "gfx/text.h"

#include <cstddef>
#include <cstring>

#include "gfx/draw.h"
#include "gfx/vectors.h"
#include "platform/drawn_text.h"

namespace {

using namespace gfx_vectors;

constexpr int32_t kCell = 16;
constexpr int32_t kAdvance = 8;
constexpr int32_t kCellsPerRow = 16;

// The cell of a character in the sheet; false for codes that have none.
bool CellOf(char c, bool vertical, int32_t& sx, int32_t& sy) {
  const int32_t code = static_cast<signed char>(c);
  if (code < 32) {
    return false;
  }
  const int32_t n = code - 32;
  if (vertical) {
    sx = (kCellsPerRow - 1 - n / kCellsPerRow) * kCell;
    sy = (n % kCellsPerRow) * kCell;
  } else {
    sx = (n % kCellsPerRow) * kCell;
    sy = (n / kCellsPerRow) * kCell;
  }
  return true;
}

#if defined(TANVEK_VECTORS)
// A vertical line of text whose every cell lies inside the sheet and the target, which do not
// share a store. Cell k covers rows 8k to 8k + 15 of the line, so each row of the line is
// covered by at most two cells, k = row / 8 and the one before it, which is drawn first. Each
// row is blended with both in that order and written once: the same pixels as copying cell
// after cell, with half the reads and writes of the target and one call for the whole line.
struct Line {
  const uint16_t* cells[128];  // each cell's top-left pixel in the sheet; null for no cell
  int32_t count;               // characters
  size_t fontStep;
  uint16_t* to;  // the line's top-left pixel
  size_t toStep;
  uint16_t key;
};

// Blends 16 pixels of each source row in turn over each of rows target rows, a vector V at a
// time, and writes each target row once. Rows are addressed by offsets from the first, so that
// no pointer is formed past the last row.
template <typename V, int kSources>
TANVEK_INLINE void BlendRows(uint16_t* to, size_t toStep, const uint16_t* const* sources,
                             size_t fromStep, int32_t rows, const V& keys) {
  constexpr size_t kLanes = sizeof(V) / sizeof(uint16_t);
  for (int32_t r = 0; r < rows; ++r) {
    uint16_t* const target = to + static_cast<size_t>(r) * toStep;
    const size_t from = static_cast<size_t>(r) * fromStep;
    for (size_t i = 0; i < 16; i += kLanes) {
      V pixels;
      V source;
      Load(pixels, target + i);
      for (int n = 0; n < kSources; ++n) {
        Load(source, sources[n] + from + i);
        Merge(pixels, source, keys);
      }
      Store(target + i, pixels);
    }
  }
}

// Eight rows of the line at a time: rows 8k to 8k + 7 are covered by the lower half of cell
// k - 1 and the upper half of cell k, either of which may be missing.
template <typename V>
TANVEK_INLINE void DrawLine(const Line& line) {
  V keys;
  Splat(keys, line.key);
  const size_t lowerHalf = static_cast<size_t>(kAdvance) * line.fontStep;
  for (int32_t k = 0; k <= line.count; ++k) {
    uint16_t* const to = line.to + static_cast<size_t>(kAdvance * k) * line.toStep;
    const uint16_t* sources[2];
    int32_t n = 0;
    if (k >= 1 && line.cells[k - 1] != nullptr) sources[n++] = line.cells[k - 1] + lowerHalf;
    if (k < line.count && line.cells[k] != nullptr) sources[n++] = line.cells[k];
    if (n == 2) {
      BlendRows<V, 2>(to, line.toStep, sources, line.fontStep, kAdvance, keys);
    } else if (n == 1) {
      BlendRows<V, 1>(to, line.toStep, sources, line.fontStep, kAdvance, keys);
    }
  }
}

void DrawLineNarrow(const Line& line) { DrawLine<Lanes>(line); }
#endif

#if defined(TANVEK_WIDE)
__attribute__((target("avx2"))) void DrawLineWide(const Line& line) { DrawLine<Wide>(line); }
#endif

// Fills line for a vertical text at (x, y) and returns true when it may be drawn as one line.
bool AsLine(Surface& target, const Surface& font, const char* text, int32_t x, int32_t y,
            Line& line) {
  if (!font.useColorKey || StoresOverlap(target, font)) {
    return false;
  }
  const size_t length = std::strlen(text);
  if (length == 0 || length > sizeof line.cells / sizeof line.cells[0]) {
    return false;
  }
  const int64_t bottom = int64_t{y} + kAdvance * static_cast<int64_t>(length) + kAdvance;
  if (x < 0 || int64_t{x} + kCell > target.width || y < 0 || bottom > target.height) {
    return false;
  }
  line.count = static_cast<int32_t>(length);
  line.fontStep = static_cast<size_t>(font.width);
  line.to = target.pixels + static_cast<size_t>(y) * static_cast<size_t>(target.width) +
            static_cast<size_t>(x);
  line.toStep = static_cast<size_t>(target.width);
  line.key = font.colorKey;
  for (size_t i = 0; i < length; ++i) {
    int32_t sx = 0;
    int32_t sy = 0;
    if (!CellOf(text[i], true, sx, sy)) {
      line.cells[i] = nullptr;
      continue;
    }
    if (sx < 0 || sx + kCell > font.width || sy < 0 || sy + kCell > font.height) {
      return false;
    }
    line.cells[i] = font.pixels + static_cast<size_t>(sy) * line.fontStep + static_cast<size_t>(sx);
  }
  return true;
}

}  // namespace

void DrawText(Surface& target, const Surface& font, const char* text, int32_t x, int32_t y,
              bool vertical) {
  platform::NoteDrawnText(text);
#if defined(TANVEK_VECTORS)
  if (vertical) {
    Line line;
    if (AsLine(target, font, text, x, y, line)) {
#if defined(TANVEK_WIDE)
      if (UseWide()) {
        DrawLineWide(line);
        return;
      }
#endif
      DrawLineNarrow(line);
      return;
    }
  }
#endif
  int32_t penX = x;
  int32_t penY = y;
  for (const char* c = text; *c != '\0'; ++c) {
    int32_t sx = 0;
    int32_t sy = 0;
    // Departure: the original addressed a cell for every code, reading outside the sheet for codes
    // below 32 or above 127 (negative as signed 8-bit); those codes draw nothing here.
    if (CellOf(*c, vertical, sx, sy)) {
      BlitRect(font, target, sx, sy, kCell, kCell, penX, penY);
    }
    // The pen wraps in 32 bits as the original's did, without signed overflow.
    if (vertical) {
      penY = static_cast<int32_t>(static_cast<uint32_t>(penY) + kAdvance);
    } else {
      penX = static_cast<int32_t>(static_cast<uint32_t>(penX) + kAdvance);
    }
  }
}
