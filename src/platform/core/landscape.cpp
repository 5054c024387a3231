#include "platform/landscape.h"

#include <png.h>

#include <cstring>

namespace platform {

std::vector<uint8_t> LandscapeRgb(const uint16_t* pixels, int nativeWidth, int nativeHeight) {
  if (pixels == nullptr || nativeWidth <= 0 || nativeHeight <= 0) return {};
  const int width = nativeHeight;
  const int height = nativeWidth;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  size_t out = 0;
  for (int row = 0; row < height; ++row) {
    // Landscape (X, row) shows native (nativeWidth - 1 - row, X): native x up, native y right.
    const int x = nativeWidth - 1 - row;
    for (int column = 0; column < width; ++column) {
      const uint16_t pixel = pixels[static_cast<size_t>(column) * nativeWidth + x];
      const uint8_t r = (pixel >> 11) & 0x1F;
      const uint8_t g = (pixel >> 5) & 0x3F;
      const uint8_t b = pixel & 0x1F;
      // Bit replication: 0 stays 0 and the largest value becomes 255.
      rgb[out++] = static_cast<uint8_t>((r << 3) | (r >> 2));
      rgb[out++] = static_cast<uint8_t>((g << 2) | (g >> 4));
      rgb[out++] = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
  }
  return rgb;
}

bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error) {
  if (rgb == nullptr || width <= 0 || height <= 0) {
    error = path + ": no image to write";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr) == 0) {
    error = path + ": cannot write PNG (" + image.message + ")";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace platform
