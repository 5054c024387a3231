// PNG files through libpng's simplified writing interface.
#include <png.h>

#include <cstring>

#include "platform/host/host.h"

namespace platform::host {

bool WritePng(std::FILE* stream, const std::string& name, const uint8_t* rgb, int width, int height,
              std::string& error) {
  png_image image;
  // The simplified API wants the structure zeroed, its opaque pointer null, before the version is
  // set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The 0 asks for no conversion, as samples are 8-bit already; a 320-pixel row has stride 960,
  // and RGB needs no colour map.
  if (png_image_write_to_stdio(&image, stream, 0, rgb, width * 3, nullptr) == 0) {
    error = name + ": cannot write: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace platform::host
