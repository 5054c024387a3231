// The system's one image type: width x height RGB565 pixels in one contiguous row-major block,
// with an optional colour key that makes key-coloured source pixels transparent in keyed copies.
#pragma once

#include <cstdint>

// Red in bits 15-11, green in bits 10-5, blue in bits 4-0; the low bits of each 8-bit component
// are dropped, without rounding. Only the low 8 bits of each argument count.
uint16_t PackRgb565(uint32_t r, uint32_t g, uint32_t b);

class Surface {
 public:
  // The empty image: no pixels, no store (what a failed file load gives).
  Surface();
  // An image of the given size with its own, uncleared pixel store. If the store cannot be
  // allocated the image is empty instead.
  Surface(int32_t width, int32_t height);
  virtual ~Surface();

  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void SetColorKey(uint16_t key);
  // A quarter turn clockwise in place: the new pixel at column H-1-i, row j is the old pixel at
  // column j, row i. Unchanged if the temporary copy cannot be allocated.
  void RotateClockwise();

  void Fill(uint8_t r, uint8_t g, uint8_t b);
  // Corners inclusive, clipped to the image.
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t r, uint8_t g, uint8_t b);

  int32_t width;
  int32_t height;
  bool ownsPixels;
  uint16_t* pixels;
  uint16_t colorKey;
  bool useColorKey;
};
