// A tiny writer of uncompressed 24- and 32-bit bitmap files and of run-length files that
// declare a size in a few bytes, for the loader's and the game's tests and the fuzzer's seeds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bmp {

struct Rgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A file with a 40-byte info header and no colour table; pixels are given top row first and
// stored bottom-up, or top-down (negative height) if asked. The fourth byte of a 32-bit pixel
// is `fourth`.
inline std::vector<uint8_t> Encode(int32_t width, int32_t height, const std::vector<Rgb>& pixels,
                                   int bits = 24, bool topDown = false, uint8_t fourth = 0) {
  const uint32_t bytesPerPixel = static_cast<uint32_t>(bits) / 8;
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * bytesPerPixel + 3) / 4 * 4;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + 40 + imageBytes);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(topDown ? -height : height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int32_t i = 0; i < height; ++i) {
    const int32_t row = topDown ? i : height - 1 - i;
    const size_t start = out.size();
    for (int32_t c = 0; c < width; ++c) {
      const Rgb& p =
          pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(c)];
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
      if (bits == 32) {
        out.push_back(fourth);
      }
    }
    out.resize(start + rowBytes, 0);
  }
  return out;
}

// A run-length file (bits 4: BI_RLE4, 8: BI_RLE8) with a grey palette of 2^bits colours whose
// data is one end-of-bitmap code: a few bytes that declare width x height pixels.
inline std::vector<uint8_t> EncodeRunLength(int bits, int32_t width, int32_t height) {
  const uint32_t colours = 1u << bits;
  const uint32_t pixelOffset = 14 + 40 + 4 * colours;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + 2);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, bits == 8 ? 1 : 2);  // BI_RLE8, BI_RLE4
  Put32(out, 2);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    const auto grey = static_cast<uint8_t>(i * 255 / (colours - 1));
    out.insert(out.end(), {grey, grey, grey, 0});
  }
  out.insert(out.end(), {0, 1});  // end of bitmap
  return out;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  // An empty vector's data() may be null, which fwrite must not be given even for no bytes.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace bmp
