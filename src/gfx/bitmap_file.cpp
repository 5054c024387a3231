#include "gfx/bitmap_file.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// Null only if the Surface object itself cannot be allocated.
std::unique_ptr<Surface> EmptyImage() {
  return std::unique_ptr<Surface>(new (std::nothrow) Surface());
}

}  // namespace

std::unique_ptr<Surface> LoadBitmapFile(LPCWSTR path) {
  HBITMAP picture = SHLoadDIBitmap(path);
  if (picture == nullptr) {
    return EmptyImage();
  }

  // Departure: the original filled an uninitialised record without testing the result; a zeroed
  // record makes a failed query a size of 0, for which no bitmap is created below.
  BITMAP info{};
  GetObjectW(picture, sizeof(BITMAP), &info);
  const int32_t width = info.bmWidth;
  const int32_t height = info.bmHeight;

  BITMAPINFO header{};
  header.bmiHeader.biSize = 40;
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = height;  // positive: rows stored bottom-up
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  header.bmiHeader.biSizeImage = 0;
  header.bmiHeader.biXPelsPerMeter = 0;
  header.bmiHeader.biYPelsPerMeter = 0;
  header.bmiHeader.biClrUsed = 0;
  header.bmiHeader.biClrImportant = 0;
  header.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);

  HDC dibDc = CreateCompatibleDC(nullptr);
  HDC pictureDc = CreateCompatibleDC(nullptr);
  // Departure: the original selected and copied without testing any of these steps; here a step
  // whose inputs are missing is skipped, and the picture is converted only if the copy was made.
  HGDIOBJ oldDib = nullptr;
  HGDIOBJ oldPicture = nullptr;
  if (dibDc != nullptr && dib != nullptr) {
    oldDib = SelectObject(dibDc, dib);
  }
  if (pictureDc != nullptr) {
    oldPicture = SelectObject(pictureDc, picture);
  }
  bool copied = false;
  if (oldDib != nullptr && oldPicture != nullptr) {
    copied = BitBlt(dibDc, 0, 0, width, height, pictureDc, 0, 0, SRCCOPY) != FALSE;
  }

  std::unique_ptr<Surface> image;
  if (copied && bits != nullptr) {
    // Allocating the store can fail; the Surface is then the empty image, which is returned.
    image.reset(new (std::nothrow) Surface(width, height));
    if (image == nullptr || image->pixels == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // the caller can tell why the image is empty
    } else {
      const uint8_t* dibPixels = static_cast<const uint8_t*>(bits);
      for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
          const uint8_t* pixel =
              dibPixels + ((static_cast<size_t>(height - 1 - r) * static_cast<size_t>(width)) +
                           static_cast<size_t>(c)) *
                              4;
          image->pixels[static_cast<size_t>(r) * static_cast<size_t>(width) +
                        static_cast<size_t>(c)] = PackRgb565(pixel[2], pixel[1], pixel[0]);
        }
      }
    }
  }

  // Release in the original's order, skipping whatever was not obtained.
  if (oldDib != nullptr) {
    SelectObject(dibDc, oldDib);
  }
  if (oldPicture != nullptr) {
    SelectObject(pictureDc, oldPicture);
  }
  DeleteObject(picture);
  if (dib != nullptr) {
    DeleteObject(dib);
  }
  if (pictureDc != nullptr) {
    DeleteDC(pictureDc);
  }
  if (dibDc != nullptr) {
    DeleteDC(dibDc);
  }

  if (image == nullptr) {
    return EmptyImage();
  }
  image->useColorKey = false;
  return image;
}
