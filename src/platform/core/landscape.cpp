#include "platform/landscape.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace platform {

void RotateToLandscape(const uint16_t* native, int nativeWidth, int nativeHeight,
                       uint16_t* landscape) {
  // Landscape row Y is native column nativeWidth - 1 - Y, read down the native rows.
  for (int row = 0; row < nativeWidth; ++row) {
    const uint16_t* source = native + (nativeWidth - 1 - row);
    uint16_t* target = landscape + static_cast<size_t>(row) * nativeHeight;
    for (int column = 0; column < nativeHeight; ++column) {
      target[column] = source[static_cast<size_t>(column) * nativeWidth];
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

bool WriteLandscapePng(const std::string& path, const uint16_t* pixels, int nativeWidth,
                       int nativeHeight, std::string& error) {
  if (pixels == nullptr || nativeWidth <= 0 || nativeHeight <= 0) {
    error = path + ": no frame has been shown yet";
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
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(nativeHeight);
  image.height = static_cast<png_uint_32>(nativeWidth);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), nativeHeight * 3, nullptr) ==
      0) {
    error = path + ": cannot write PNG (" + image.message + ")";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace platform
