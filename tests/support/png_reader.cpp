/*
 * Decodes a PNG with libpng's simplified API: the header gives the size, then the pixels fill a
 * buffer.
 */
#include "png_reader.h"

#include <png.h>

#include <cstring>

namespace test_support {

bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // PNG_IMAGE_SIZE depends on this format: 2 x 2 pixels take 12 bytes.
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    rgb.clear();
    width = height = 0;
    return false;
  }
  return true;
}

}  // namespace test_support
