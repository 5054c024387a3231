// Windows bitmap files: their headers, the checks made on them before decoding, and the decoder
// that turns the picture into 32-bit pixels. Internal to the platform layer; SHLoadDIBitmap and
// ReadBitmapFileSize (core/gdi.cpp) are its users. Standard C++ only.
//
// The decoder gives what SDL 2.26's BMP decoder followed by a conversion to ARGB8888 gave for
// every file both accept, byte for byte in blue, green and red (tests/loader/
// bitmap_decoder_test.cpp compares the two on a table of files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/wince.h"

namespace platform {

// BITMAPINFOHEADER compressions.
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

// What a bitmap file's headers say.
struct BitmapHeaders {
  int64_t fileSize = 0;
  int64_t pixelOffset = 0;
  int64_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored top-down
  uint32_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;  // biClrUsed; 0 in a 12-byte core header
  // Channel masks of a BI_BITFIELDS picture: red, green, blue and alpha, read from just past the
  // 40 bytes of the info header (alpha only when the header is at least 56 bytes long).
  // masksPresent is false when the file ends before them.
  uint32_t masks[4] = {0, 0, 0, 0};
  bool masksPresent = true;
};

// Reads the file and info headers from the start of file: ERROR_SUCCESS when they are there
// and declare a picture of a positive size, else ERROR_READ_FAULT or ERROR_BAD_FORMAT.
DWORD ReadBitmapHeaders(std::FILE* file, int64_t fileSize, BitmapHeaders& out);

// Refuses what cannot be a real picture, before it is decoded: sides and pixel count bounded,
// bit depths that belong to the compression, uncompressed data long enough for every row.
// ERROR_SUCCESS, ERROR_FILE_TOO_LARGE or ERROR_BAD_FORMAT.
DWORD CheckBitmapDecodable(const BitmapHeaders& headers);

// A decoded bitmap file: width x height pixels of 32 bits, in memory blue, green, red and a
// fourth byte (a 32-bit DIB's layout), rows top first and stride bytes apart.
struct DecodedBitmap {
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;
  std::unique_ptr<uint8_t[]> pixels;
};

// Decodes the picture of file, whose headers passed ReadBitmapHeaders and CheckBitmapDecodable;
// the file is read where the headers point and left open. Null with error ERROR_BAD_FORMAT for
// a picture the decoder refuses, ERROR_READ_FAULT or ERROR_NOT_ENOUGH_MEMORY.
std::unique_ptr<DecodedBitmap> DecodeBitmap(std::FILE* file, const BitmapHeaders& headers,
                                            DWORD& error);

}  // namespace platform
