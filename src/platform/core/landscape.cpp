#include "platform/landscape.h"

#include <cstdio>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/host/host.h"
#include "platform/host/output_file.h"

namespace platform {

namespace {

#if defined(__SSE2__)
// Turns the 8 x 8 block whose top-left native pixel is (x, y): native rows y to y + 7 of
// columns x to x + 7 become landscape rows nativeWidth - 1 - x down to nativeWidth - 8 - x,
// columns y to y + 7. Eight loads, a transpose in registers and eight stores.
inline void RotateBlock8(const uint16_t* native, int nativeWidth, int nativeHeight, int x, int y,
                         uint16_t* landscape) {
  __m128i r[8];
  for (int i = 0; i < 8; ++i) {
    r[i] = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(native + static_cast<size_t>(y + i) * nativeWidth + x));
  }
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
  const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
  const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
  const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
  const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
  const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
  const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
  const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
  const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
  // Column k of the block (native x + k), read down its eight rows.
  const __m128i columns[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4),
                              _mm_unpacklo_epi64(b1, b5), _mm_unpackhi_epi64(b1, b5),
                              _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                              _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
  for (int k = 0; k < 8; ++k) {
    uint16_t* target = landscape + static_cast<size_t>(nativeWidth - 1 - x - k) * nativeHeight + y;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), columns[k]);
  }
}
#endif

}  // namespace

void RotateToLandscape(const uint16_t* native, int nativeWidth, int nativeHeight,
                       uint16_t* landscape) {
#if defined(__SSE2__)
  // Whole 8 x 8 blocks in registers; the edges that do not fill one go the plain way below.
  const int blockWidth = nativeWidth / 8 * 8;
  const int blockHeight = nativeHeight / 8 * 8;
  for (int y = 0; y < blockHeight; y += 8) {
    for (int x = 0; x < blockWidth; x += 8) {
      RotateBlock8(native, nativeWidth, nativeHeight, x, y, landscape);
    }
  }
  if (blockWidth == nativeWidth && blockHeight == nativeHeight) return;
#endif
  // Landscape row Y is native column nativeWidth - 1 - Y, read down the native rows. Done in
  // square tiles, so that the rows read and the rows written stay in the cache while a tile is
  // turned, instead of a cache line read for every pixel.
  constexpr int kTile = 16;
  for (int rowStart = 0; rowStart < nativeWidth; rowStart += kTile) {
    const int rowEnd = rowStart + kTile < nativeWidth ? rowStart + kTile : nativeWidth;
    for (int columnStart = 0; columnStart < nativeHeight; columnStart += kTile) {
      const int columnEnd = columnStart + kTile < nativeHeight ? columnStart + kTile : nativeHeight;
      for (int row = rowStart; row < rowEnd; ++row) {
        const uint16_t* source = native + (nativeWidth - 1 - row);
        uint16_t* target = landscape + static_cast<size_t>(row) * nativeHeight;
        for (int column = columnStart; column < columnEnd; ++column) {
          target[column] = source[static_cast<size_t>(column) * nativeWidth];
        }
      }
    }
  }
}

Rgb8 ExpandRgb565(uint16_t pixel) {
  const uint32_t r = (pixel >> 11) & 0x1F;
  const uint32_t g = (pixel >> 5) & 0x3F;
  const uint32_t b = pixel & 0x1F;
  return Rgb8{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
              static_cast<uint8_t>((b << 3) | (b >> 2))};
}

bool WriteLandscapePng(host::OutputFile& file, const uint16_t* pixels, int nativeWidth,
                       int nativeHeight, std::string& error) {
  if (pixels == nullptr || nativeWidth <= 0 || nativeHeight <= 0) {
    error = file.Path() + ": no frame has been shown yet";
    file.Discard();
    return false;
  }
  const size_t count = static_cast<size_t>(nativeWidth) * nativeHeight;
  std::vector<uint16_t> picture(count);
  RotateToLandscape(pixels, nativeWidth, nativeHeight, picture.data());
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const Rgb8 c = ExpandRgb565(picture[i]);
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  if (!host::WritePng(file.Stream(), file.Path(), rgb.data(), nativeHeight, nativeWidth, error)) {
    // A write the stream refused fails the commit too, which says why in the system's words.
    if (std::ferror(file.Stream()) != 0 && !file.Commit(error)) return false;
    file.Discard();
    return false;
  }
  return file.Commit(error);
}

bool WriteLandscapePng(const std::string& path, const uint16_t* pixels, int nativeWidth,
                       int nativeHeight, std::string& error) {
  // Without a frame no file is made at all.
  if (pixels == nullptr || nativeWidth <= 0 || nativeHeight <= 0) {
    error = path + ": no frame has been shown yet";
    return false;
  }
  host::OutputFile file;
  return file.Open(path, error) &&
         WriteLandscapePng(file, pixels, nativeWidth, nativeHeight, error);
}

}  // namespace platform
