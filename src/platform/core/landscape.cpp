#include "platform/landscape.h"

#include <cstdio>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/output_file.h"

namespace platform {

void RotateToLandscape(const uint16_t* native, int nativeWidth, int nativeHeight,
                       uint16_t* landscape) {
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
