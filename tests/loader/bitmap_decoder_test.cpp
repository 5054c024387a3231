// Our bitmap decoder against SDL 2.26's (SDL_LoadBMP_RW, then SDL_ConvertSurfaceFormat to
// ARGB8888), the decoder the game used before: on a table of files covering each header,
// depth, palette, run-length and mask variant, both must accept or refuse the same files and
// give the same size and the same blue, green and red for every pixel. Where we refuse a
// malformed file that SDL decodes into something, the table says so, and that is checked too.
//
// Our side is the path SHLoadDIBitmap takes: ReadBitmapHeaders, CheckBitmapDecodable and
// DecodeBitmap on an open file.

#include "platform/core/bitmap_decoder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, and only the low 16 bits are kept: 0x1234 becomes 34 12.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so the four bytes are little-endian too. Negative sizes come here as their two's
// complement bits.
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Pseudo-random bytes, the same on every run.
Bytes Noise(size_t count, uint32_t seed) {
  Bytes out(count);
  // The xorshift steps below would turn a state of 0 into zeros for ever; the + 1 makes seed 0
  // start from 1.
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 8);
  }
  return out;
}

// A file put together from its parts, in this order: file header, info header (infoSize
// bytes; longer ones carry the masks in their first extra bytes, a 40-byte one has them just
// after it), palette, gap, pixel data.
struct File {
  // 12 selects the short core header in Encode; any other value is written as a header of at least
  // 40 bytes.
  uint32_t infoSize = 40;
  int32_t width = 1;
  // Negative for a top-down picture, whose first row in the file is the top one.
  int32_t height = 1;
  uint16_t bits = 24;
  // The BMP codes: 0 uncompressed, 1 RLE8, 2 RLE4, 3 bit fields.
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  // Written whenever present, whatever the compression says, so a case can carry masks that ought
  // to be ignored.
  std::vector<uint32_t> masks;
  Bytes palette;
  size_t gap = 0;
  Bytes pixels;

  // Writes the fields as they stand, without checking that they agree, which is how the malformed
  // cases are made. Only the sizes and the pixel offset are computed from the parts.
  Bytes Encode() const {
    Bytes info;
    // The core header has no place for compression, colorsUsed or masks, so those fields are
    // dropped here.
    if (infoSize == 12) {
      Put32(info, 12);
      Put16(info, static_cast<uint32_t>(width));
      Put16(info, static_cast<uint32_t>(height));
      Put16(info, 1);
      Put16(info, bits);
    } else {
      Put32(info, infoSize);
      Put32(info, static_cast<uint32_t>(width));
      Put32(info, static_cast<uint32_t>(height));
      Put16(info, 1);
      Put16(info, bits);
      Put32(info, compression);
      Put32(info, static_cast<uint32_t>(pixels.size()));
      Put32(info, 2835);
      Put32(info, 2835);
      Put32(info, colorsUsed);
      Put32(info, 0);
      for (uint32_t mask : masks) Put32(info, mask);
      // Pads but does not cut. With infoSize 40 and three masks info grows to 52 bytes, which puts
      // the masks just behind the declared header; with infoSize 20 the full 40 bytes are still
      // written and only the declared size is short.
      if (info.size() < infoSize) info.resize(infoSize, 0);
    }
    // 14 is the file header's size. A 24-bit file with a 40-byte header and neither palette nor
    // gap has its pixels at 54.
    const size_t offset = 14 + info.size() + palette.size() + gap;
    Bytes out{'B', 'M'};
    Put32(out, static_cast<uint32_t>(offset + pixels.size()));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(offset));
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), palette.begin(), palette.end());
    // The filler is not zero, so that pixels wrongly read from the gap would show up as colours.
    out.resize(out.size() + gap, 0x5A);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
};

// Bytes in one row, rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
// 32 = 3 words, 12 bytes.
size_t RowBytes(int32_t width, int bits) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
}

// count palette entries of entryBytes bytes.
Bytes PaletteOf(int count, int entryBytes, uint32_t seed) {
  // The unused fourth byte of a 4-byte entry is noise as well, not 0.
  return Noise(count * entryBytes, seed);
}

// Rows of indices below limit (packed at bits per pixel, padded to 4 bytes).
Bytes IndexRows(int32_t width, int32_t rows, int bits, unsigned limit, uint32_t seed) {
  const size_t rowBytes = RowBytes(width, bits);
  // Starts as zeros, and the loop touches only the pixels' bits, so the rows' padding stays 0
  // until a case changes it.
  Bytes out(rowBytes * static_cast<size_t>(rows), 0);
  Bytes noise = Noise(static_cast<size_t>(width) * static_cast<size_t>(rows), seed);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // One noise byte is spent on each pixel, whatever its depth; limit must not be 0.
      const unsigned index = noise[static_cast<size_t>(y * width + x)] % limit;
      const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
      // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 0 is shifted by 4 and
      // x = 1 by 0; at 1 bit, x = 13 lands in byte 1, shifted by 2.
      out[static_cast<size_t>(y) * rowBytes + bit / 8] |=
          static_cast<uint8_t>(index << (8 - bits - bit % 8));
    }
  }
  return out;
}

// colorsUsed is what the header declares, written is how many entries the file holds, and limit
// bounds the indices in the pixels. They are separate so that a case can make them disagree.
File Indexed(int bits, int32_t width, int32_t height, uint32_t colorsUsed, int written,
             unsigned limit, uint32_t seed) {
  File f;
  f.bits = static_cast<uint16_t>(bits);
  f.width = width;
  f.height = height;
  f.colorsUsed = colorsUsed;
  f.palette = PaletteOf(written, 4, seed);
  // The sign of height only gives the row order, so the rows are counted from its absolute value.
  // The other seed keeps the indices from repeating the palette's bytes.
  f.pixels = IndexRows(width, height < 0 ? -height : height, bits, limit, seed + 1);
  return f;
}

// For depths without a palette. The pixel data is noise throughout, the rows' padding included, so
// a decoder that mistakes padding for pixels gives a different picture.
File Packed(int bits, int32_t width, int32_t height, uint32_t compression,
            std::vector<uint32_t> masks, uint32_t infoSize, uint32_t seed) {
  File f;
  f.infoSize = infoSize;
  f.bits = static_cast<uint16_t>(bits);
  f.width = width;
  f.height = height;
  f.compression = compression;
  f.masks = std::move(masks);
  f.pixels =
      Noise(RowBytes(width, bits) * static_cast<size_t>(height < 0 ? -height : height), seed);
  return f;
}

// Every 16-bit value once: 256 x 256 pixels.
File Every16BitValue(uint32_t compression, std::vector<uint32_t> masks, uint32_t infoSize) {
  File f = Packed(16, 256, 256, compression, std::move(masks), infoSize, 0);
  for (size_t i = 0; i < 65536; ++i) {
    // Pixel i holds the value i, low byte first. A row of 256 pixels is 512 bytes and needs no
    // padding, so the values can run straight on from row to row.
    f.pixels[2 * i] = static_cast<uint8_t>(i);
    f.pixels[2 * i + 1] = static_cast<uint8_t>(i >> 8);
  }
  return f;
}

// Takes the compressed bytes as they are, so data may break off or overrun the picture. The
// compression follows from bits; a case wanting a mismatch changes the returned File.
File RunLength(int bits, int32_t width, int32_t height, uint32_t colorsUsed, Bytes data) {
  File f;
  f.bits = static_cast<uint16_t>(bits);
  f.compression = bits == 8 ? 1 : 2;
  f.width = width;
  f.height = height;
  f.colorsUsed = colorsUsed;
  // A declared count of 0 stands for the full palette, 256 entries at 8 bits and 16 at 4, so the
  // file holds as many entries as its header claims.
  const int entries = colorsUsed == 0 ? 1 << bits : static_cast<int>(colorsUsed);
  f.palette = PaletteOf(entries, 4, static_cast<uint32_t>(width * 7 + height));
  f.pixels = std::move(data);
  return f;
}

// Same does not say which of its two outcomes is meant, which is why the test also counts the
// files that both decode.
enum class Expect {
  Same,          // SDL and we agree: both refuse, or both decode to the same picture
  OnlySdlTakes,  // a malformed file SDL decodes; we refuse it
};

struct Case {
  std::string name;
  Bytes bytes;
  Expect expect = Expect::Same;
};

// Shortens the encoded file from its end and leaves the sizes in its headers as they were. drop
// must not exceed the file's size.
Bytes Cut(Bytes bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Builds the whole table in memory. The seeds are fixed, so a failing case gives the same bytes
// again on the next run.
std::vector<Case> Cases() {
  std::vector<Case> c;
  const Expect same = Expect::Same;
  // Core headers: 16-bit sizes, palettes of 3-byte entries (all 1 << bits of them).
  for (int bits : {1, 4, 8}) {
    // No palette is written by Indexed here, because its entries have 4 bytes; the 3-byte ones are
    // put in below.
    File f = Indexed(bits, 13, 5, 0, 0, 1u << bits, static_cast<uint32_t>(bits));
    f.infoSize = 12;
    f.palette = PaletteOf(1 << bits, 3, 40u + static_cast<uint32_t>(bits));
    c.push_back({"core header, " + std::to_string(bits) + "-bit", f.Encode(), same});
  }
  {
    File f = Packed(24, 7, 3, 0, {}, 12, 3);
    c.push_back({"core header, 24-bit", f.Encode(), same});
  }
  // Palettes of 40-byte headers.
  for (int bits : {1, 4, 8}) {
    const int full = 1 << bits;
    const std::string b = std::to_string(bits) + "-bit";
    c.push_back({b + ", colours used 0", Indexed(bits, 9, 4, 0, full, full, 10).Encode(), same});
    c.push_back({b + ", colours used 2", Indexed(bits, 17, 3, 2, 2, 2, 11).Encode(), same});
    // Limit 2 lets index 1 through, although the palette has entry 0 alone.
    c.push_back(
        {b + ", an index past a palette of 1", Indexed(bits, 17, 3, 1, 1, 2, 12).Encode(), same});
    // The header claims 300 entries but 256 are in the file; the indices themselves stay below 1
    // << bits.
    c.push_back({b + ", more colours than 1 << bits",
                 Indexed(bits, 5, 2, 300, 256, full, 13).Encode(), same});
    c.push_back({b + ", top-down", Indexed(bits, 11, -4, 0, full, full, 14).Encode(), same});
  }
  c.push_back({"4-bit, 40 colours of 16", Indexed(4, 6, 6, 40, 40, 16, 15).Encode(), same});
  c.push_back({"8-bit, 20 colours used", Indexed(8, 5, 5, 20, 20, 20, 16).Encode(), same});
  // Limit 21 allows index 20, the first one past the entries 0 to 19.
  c.push_back({"8-bit, an index past 20 colours", Indexed(8, 5, 5, 20, 20, 21, 17).Encode(), same});
  {
    // 256 entries are read from a palette of 16 written: the pixel data stands for the rest.
    File f = Indexed(8, 8, 8, 0, 16, 64, 18);
    // The 64 bytes of pixels stand for entries 16 to 31. Indices may go up to 63, and the entries
    // from 32 on lie past the end of the file.
    c.push_back(
        {"8-bit, palette shorter than read, indices into the pixel data", f.Encode(), same});
    // And past the end of the file, where SDL's palette stays white.
    File g = Indexed(8, 4, 1, 0, 2, 1, 19);
    // Indices 0 and 1 have written entries. Entry 2 is read from these four pixel bytes
    // themselves, and entry 3 lies past the end of the file.
    g.pixels = {0, 1, 2, 3};
    c.push_back({"8-bit, palette read past the end of the file", g.Encode(), same});
  }
  {
    // Only the pixels' own indices are checked against the palette, not the rows' padding.
    File f = Indexed(8, 3, 2, 2, 2, 2, 22);
    // Three 8-bit pixels are padded to 4 bytes, so bytes 3 and 7 are the padding of the two rows.
    f.pixels[3] = f.pixels[7] = 0xFF;
    c.push_back({"8-bit, padding past a palette of 2", f.Encode(), same});
    File g = Indexed(4, 3, 2, 2, 2, 2, 23);
    // Three 4-bit pixels fill a byte and a half of each 4-byte row: the low half of the second
    // byte and the two bytes after it are padding.
    for (size_t row : {0u, 4u}) {
      g.pixels[row + 1] |= 0x0F;
      g.pixels[row + 2] = g.pixels[row + 3] = 0xFF;
    }
    c.push_back({"4-bit, padding past a palette of 2", g.Encode(), same});
  }
  {
    File f = Indexed(8, 6, 3, 0, 256, 256, 20);
    f.gap = 37;
    c.push_back({"8-bit, gap before the pixel data", f.Encode(), same});
    File g = Packed(24, 5, 2, 0, {}, 40, 21);
    // Puts the pixel data at the odd offset 57, which is 14 + 40 + 3.
    g.gap = 3;
    c.push_back({"24-bit, gap before the pixel data", g.Encode(), same});
  }
  // Uncompressed 16, 24 and 32 bits, every padding of a row.
  for (int32_t width = 1; width <= 4; ++width) {
    // Rows of 3, 6, 9 and 12 bytes, which need 1, 2, 3 and 0 bytes of padding.
    c.push_back({"24-bit, width " + std::to_string(width),
                 Packed(24, width, 3, 0, {}, 40, 30u + static_cast<uint32_t>(width)).Encode(),
                 same});
  }
  c.push_back({"16-bit 5-5-5, every value", Every16BitValue(0, {}, 40).Encode(), same});
  c.push_back({"16-bit, odd width", Packed(16, 3, 5, 0, {}, 40, 40).Encode(), same});
  c.push_back({"16-bit, top-down", Packed(16, 3, -5, 0, {}, 40, 41).Encode(), same});
  c.push_back({"24-bit, top-down", Packed(24, 3, -5, 0, {}, 40, 42).Encode(), same});
  c.push_back({"32-bit", Packed(32, 5, 4, 0, {}, 40, 43).Encode(), same});
  c.push_back({"32-bit, top-down", Packed(32, 5, -4, 0, {}, 40, 44).Encode(), same});
  // Longer info headers, with the masks of BI_RGB ignored.
  for (uint32_t size : {52u, 56u, 64u, 108u, 124u}) {
    // Four masks take 16 bytes after the first 40. In a 52-byte header the last one falls behind
    // the header, where it is a gap of 4 bytes before the pixels.
    c.push_back({"24-bit, " + std::to_string(size) + "-byte header",
                 Packed(24, 3, 3, 0, {0xF, 0xF0, 0xF00, 0xF000}, size, 50 + size).Encode(), same});
    File f = Indexed(4, 5, 3, 0, 16, 16, 60 + size);
    // Encode fills the longer header with zeros and puts the palette after it, so a decoder
    // looking for the palette at a fixed place would read the wrong colours.
    f.infoSize = size;
    c.push_back({"4-bit, " + std::to_string(size) + "-byte header", f.Encode(), same});
  }
  // Bit fields: the masks SDL knows a format for, after a 40-byte header and inside longer
  // ones (alpha from 56 bytes on), and some it does not.
  const std::vector<std::vector<uint32_t>> masks16 = {
      {0xF800, 0x07E0, 0x001F, 0},      {0x7C00, 0x03E0, 0x001F, 0},
      {0x001F, 0x03E0, 0x7C00, 0},      {0x001F, 0x07E0, 0xF800, 0},
      {0x0F00, 0x00F0, 0x000F, 0xF000}, {0xF000, 0x0F00, 0x00F0, 0x000F},
      {0x000F, 0x00F0, 0x0F00, 0xF000}, {0x00F0, 0x0F00, 0xF000, 0x000F},
      {0x7C00, 0x03E0, 0x001F, 0x8000}, {0xF800, 0x07C0, 0x003E, 0x0001},
      {0x001F, 0x03E0, 0x7C00, 0x8000}, {0x003E, 0x07C0, 0xF800, 0x0001},
      {0x003F, 0x07C0, 0xF800, 0},      {0, 0x0F00, 0x00F0, 0},
      {0x0F00, 0x00F0, 0x000F, 0},      {0xF000, 0x0F00, 0x00F0, 0},
      {0x00FF, 0xFF00, 0, 0},
  };
  // Raised before each use below, so that every mask case gets pixels of its own.
  uint32_t seed = 100;
  for (const auto& m : masks16) {
    char name[80];
    std::snprintf(name, sizeof(name), "16-bit fields %04X %04X %04X %04X", m[0], m[1], m[2], m[3]);
    // The four masks fill bytes 40 to 55, exactly the end of this header.
    c.push_back({std::string(name) + ", 56-byte header",
                 Packed(16, 7, 3, 3, m, 56, ++seed).Encode(), same});
    // The alpha mask is left out: only red, green and blue follow a 40-byte header.
    c.push_back({std::string(name) + ", 40-byte header",
                 Packed(16, 7, 3, 3, {m[0], m[1], m[2]}, 40, ++seed).Encode(), same});
  }
  c.push_back({"16-bit fields 5-6-5, every value",
               Every16BitValue(3, {0xF800, 0x07E0, 0x001F}, 40).Encode(), same});
  c.push_back({"16-bit fields 5-6-5 blue first, every value",
               Every16BitValue(3, {0x001F, 0x07E0, 0xF800}, 40).Encode(), same});
  c.push_back({"16-bit fields 4-4-4-4, every value",
               Every16BitValue(3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 108).Encode(), same});
  // Encode still stores the three values in bytes 40 to 51 of this header, where the other long
  // headers have their masks.
  c.push_back({"16-bit fields, 64-byte header (no masks)",
               Packed(16, 4, 4, 3, {0x7C00, 0x3E0, 0x1F}, 64, 150).Encode(), same});
  // Besides 8-bit channels in several orders, there are 10-bit channels, a red mask of 0, blue and
  // alpha sharing the same bits, and channels that do not start on a byte boundary.
  const std::vector<std::vector<uint32_t>> masks32 = {
      {0x00FF0000, 0x0000FF00, 0x000000FF, 0},
      {0xFF000000, 0x00FF0000, 0x0000FF00, 0},
      {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
      {0x0000FF00, 0x00FF0000, 0xFF000000, 0},
      {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
      {0xFF000000, 0x00FF0000, 0x0000FF00, 0xFF},
      {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
      {0x0000FF00, 0x00FF0000, 0xFF000000, 0xFF},
      {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
      {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
      {0, 0x0000FF00, 0x000000FF, 0},
      {0x00FF0000, 0x0000FF00, 0x00000FF, 0xFF},
      {0x0FF00000, 0x000FF000, 0x00000FF0, 0},
  };
  for (const auto& m : masks32) {
    char name[80];
    std::snprintf(name, sizeof(name), "32-bit fields %08X %08X %08X %08X", m[0], m[1], m[2], m[3]);
    c.push_back({std::string(name) + ", 124-byte header",
                 Packed(32, 5, 3, 3, m, 124, ++seed).Encode(), same});
    c.push_back({std::string(name) + ", 40-byte header",
                 Packed(32, 5, 3, 3, {m[0], m[1], m[2]}, 40, ++seed).Encode(), same});
  }
  // Three masks after the first 40 bytes end exactly at 52, so this header has no room for alpha.
  c.push_back({"32-bit fields, 52-byte header",
               Packed(32, 3, -3, 3, {0xFF, 0xFF00, 0xFF0000}, 52, 160).Encode(), same});
  c.push_back({"32-bit fields, 64-byte header (no masks)",
               Packed(32, 3, 3, 3, {0xFF, 0xFF00, 0xFF0000}, 64, 161).Encode(), same});

  // Run-length data: escapes 0 end of line, 1 end of bitmap, 2 delta; 3 and more absolute.
  struct Runs {
    std::string name;
    int bits;
    int32_t width;
    int32_t height;
    uint32_t colorsUsed;
    // Pairs of a count and a value; a count of 0 makes the next byte an escape.
    Bytes data;
  };
  // Rows run from the bottom up. The first entry gives three 7s and three 9s in the bottom row,
  // six 200s above it, then two 1s and four 2s on top, and 0 1 ends it. An absolute run is padded
  // to an even number of bytes: 0 3 10 20 30 is followed by one 0. At 4 bits a run alternates the
  // two halves of its value, so 5 0x3A gives 3 A 3 A 3, and an absolute run of 5 takes three bytes
  // and one of padding.
  const std::vector<Runs> runs = {
      {"runs and ends of line", 8, 6, 3, 0, {3, 7, 3, 9, 0, 0, 6, 200, 0, 0, 2, 1, 4, 2, 0, 1}},
      {"no end of line before the end", 8, 5, 4, 0, {5, 17, 0, 1}},
      {"delta", 8, 8, 6, 0, {2, 5, 0, 2, 3, 2, 4, 9, 0, 0, 1, 1, 0, 2, 1, 1, 3, 3, 0, 1}},
      {"absolute, odd count padded", 8, 8, 2, 0, {0, 3, 10, 20, 30, 0, 2, 40, 0, 0, 8, 1, 0, 1}},
      {"absolute, even count",
       8,
       8,
       2,
       0,
       {0, 4, 10, 20, 30, 40, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 0, 1}},
      {"run past the row's end", 8, 5, 3, 0, {0, 0, 12, 33, 0, 1}},
      {"run past the bottom row's end", 8, 3, 2, 0, {200, 44, 0, 1}},
      {"absolute past the row's end", 8, 3, 3, 0, {0, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 1}},
      {"delta past the top", 8, 4, 3, 0, {0, 2, 1, 9, 4, 55, 0, 1}},
      {"more ends of line than rows", 8, 3, 2, 0, {0, 0, 0, 0, 0, 0, 3, 6, 0, 1}},
      {"index past the palette", 8, 4, 2, 4, {2, 1, 2, 9, 0, 0, 0, 3, 3, 200, 255, 0, 0, 1}},
      {"no end of bitmap", 8, 4, 2, 0, {4, 1, 0, 0, 4, 2}},
      {"ends inside a run", 8, 4, 2, 0, {4}},
      {"ends inside an absolute run", 8, 4, 2, 0, {0, 5, 1, 2}},
      {"ends before an absolute run's padding", 8, 4, 2, 0, {0, 3, 1, 2, 3}},
      {"ends inside a delta", 8, 4, 2, 0, {0, 2, 1}},
      {"data after the end of bitmap", 8, 4, 2, 0, {4, 1, 0, 1, 4, 2, 0, 0}},
      {"4-bit runs alternate", 4, 7, 2, 0, {5, 0x3A, 0, 0, 2, 0xF1, 3, 0x42, 0, 1}},
      {"4-bit absolute, odd count",
       4,
       8,
       2,
       0,
       {0, 3, 0x12, 0x30, 0, 0, 0, 5, 0x45, 0x67, 0x80, 0, 0, 1}},
      {"4-bit absolute, padded to 2 bytes", 4, 8, 2, 0, {0, 6, 0x12, 0x34, 0x56, 0, 0, 1}},
      {"4-bit delta", 4, 6, 4, 0, {0, 2, 2, 1, 3, 0x77, 0, 2, 0, 2, 1, 0xE0, 0, 1}},
      {"4-bit run past the row's end", 4, 5, 3, 0, {11, 0x9C, 0, 1}},
      {"4-bit index past the palette", 4, 6, 2, 3, {6, 0x2F, 0, 1}},
      {"4-bit no end of bitmap", 4, 4, 2, 0, {4, 0x11, 0, 0}},
      {"4-bit ends inside an absolute run", 4, 4, 2, 0, {0, 7, 0x11}},
  };
  for (const Runs& r : runs) {
    c.push_back({"RLE" + std::to_string(r.bits) + ": " + r.name,
                 RunLength(r.bits, r.width, r.height, r.colorsUsed, r.data).Encode(), same});
  }
  {
    File f = RunLength(8, 4, 2, 0, {2, 1, 0, 1});
    // Set after RunLength has built the palette and data, so only the header before them grows.
    f.infoSize = 108;
    c.push_back({"RLE8: 108-byte header", f.Encode(), same});
  }

  // Refused by both: headers that declare no picture SDL can make.
  c.push_back({"0-bit", Packed(0, 4, 4, 0, {}, 40, 200).Encode(), same});
  // RowBytes gives 0 for this width, so the file ends right after its headers, as it does for
  // height 0 below.
  c.push_back({"width 0", Packed(24, 0, 4, 0, {}, 40, 201).Encode(), same});
  c.push_back({"height 0", Packed(24, 4, 0, 0, {}, 40, 202).Encode(), same});
  // Only the declared size is 20; the header's 40 bytes are all in the file.
  c.push_back({"info header of 20 bytes", Packed(24, 4, 4, 0, {}, 20, 203).Encode(), same});
  c.push_back({"not BM",
               [] {
                 Bytes b = Packed(24, 2, 2, 0, {}, 40, 204).Encode();
                 // Byte 1 is the second letter of the signature; the rest of the file stays well
                 // formed.
                 b[1] = 'A';
                 return b;
               }(),
               same});
  // A row of 4 pixels at 24 bits is 12 bytes without padding, so the cut takes exactly one row.
  c.push_back({"24-bit, a row missing", Cut(Packed(24, 4, 4, 0, {}, 40, 205).Encode(), 12), same});

  // Malformed files SDL decodes into something that we refuse.
  const Expect sdlOnly = Expect::OnlySdlTakes;
  c.push_back({"2-bit", Indexed(2, 8, 2, 0, 4, 4, 210).Encode(), sdlOnly});
  // A row holds 2 bytes of pixels and 2 of padding, so every pixel is still there after the cut.
  c.push_back({"4-bit, last row's padding missing",
               Cut(Indexed(4, 3, 2, 0, 16, 16, 211).Encode(), 2), sdlOnly});
  {
    File f = RunLength(8, 4, 2, 0, {2, 1, 0, 1});
    // Changed after the file is built: the data still describes two rows, and only the header now
    // says top-down.
    f.height = -2;
    c.push_back({"RLE8: top-down", f.Encode(), sdlOnly});
    File g = RunLength(8, 4, 2, 0, {2, 1, 0, 1});
    // RunLength chose compression 1 for 8 bits, so changing the depth afterwards makes the two
    // contradict each other.
    g.bits = 4;
    c.push_back({"RLE8: 4-bit", g.Encode(), sdlOnly});
  }
  {
    File f = Packed(24, 1, 1, 0, {}, 40, 212);
    Bytes b = f.Encode();
    // Byte 10 is the low byte of the pixel offset. It was 54, the end of the headers, and the
    // upper bytes are 0, so the offset is now 30.
    b[10] = 30;  // pixel data inside the info header
    c.push_back({"pixel data inside the info header", b, sdlOnly});
  }
  {
    // The masks of a 40-byte header run past the end of the file.
    File f = Packed(16, 2, 1, 3, {}, 40, 213);
    // With no masks given, these four bytes sit where the red mask is expected and the file ends
    // there, before green and blue.
    f.pixels = {0, 0, 0, 0};  // SDL reads a red mask of 0 from them and the rest as 0
    c.push_back({"16-bit fields, masks past the end", f.Encode(), sdlOnly});
  }
  return c;
}

// A decoded picture: width x height pixels as 0xRRGGBB.
struct Picture {
  // While this is false the size is 0 x 0 and rgb is empty; a refusal is reported this way and not
  // as a test failure.
  bool decoded = false;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
};

Picture DecodeWithSdl(const Bytes& bytes) {
  Picture out;
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL close the stream, also when loading fails, so it is not closed here.
  SDL_Surface* surface = stream == nullptr ? nullptr : SDL_LoadBMP_RW(stream, 1);
  if (surface == nullptr) {
    return out;
  }
  // One common format lets the loop below read palette, 16-bit and 32-bit pictures alike. The
  // loaded surface is not needed after this, whether or not the conversion worked.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  if (converted == nullptr) {
    return out;
  }
  out.decoded = true;
  out.width = converted->w;
  out.height = converted->h;
  for (int y = 0; y < converted->h; ++y) {
    // Rows are stepped by pitch, which may be more than 4 * w.
    const auto* row = static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch;
    for (int x = 0; x < converted->w; ++x) {
      const uint8_t* p = row + 4 * x;
      // ARGB8888 lies in memory as blue, green, red, alpha on a little-endian machine. p[3] is
      // left out because only the colours are compared.
      out.rgb.push_back(static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
    }
  }
  SDL_FreeSurface(converted);
  return out;
}

// error receives the decoder's reason for a refusal. When the temporary file cannot be made it
// keeps the caller's value, and the failure is recorded here.
Picture DecodeWithOurs(const Bytes& bytes, DWORD& error) {
  Picture out;
  // The file is closed on every return, and a tmpfile is deleted when it is closed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fseek(file.get(), 0, SEEK_SET) != 0) {
    ADD_FAILURE() << "no temporary file";
    return out;
  }
  platform::BitmapHeaders headers;
  error = platform::ReadBitmapHeaders(file.get(), static_cast<int64_t>(bytes.size()), headers);
  // Each step runs only if the one before succeeded, so DecodeBitmap gets headers that were read
  // and accepted, and error holds the first failure.
  if (error == ERROR_SUCCESS) error = platform::CheckBitmapDecodable(headers);
  if (error != ERROR_SUCCESS) return out;
  std::unique_ptr<platform::DecodedBitmap> decoded =
      platform::DecodeBitmap(file.get(), headers, error);
  if (decoded == nullptr) return out;
  out.decoded = true;
  out.width = decoded->width;
  out.height = decoded->height;
  for (int y = 0; y < decoded->height; ++y) {
    // stride is the distance between rows in bytes; the pixels are read as blue, green, red and a
    // fourth byte, as in DecodeWithSdl, so the two rgb lists can be compared.
    const uint8_t* row = decoded->pixels.get() + y * decoded->stride;
    for (int x = 0; x < decoded->width; ++x) {
      const uint8_t* p = row + 4 * x;
      out.rgb.push_back(static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
    }
  }
  return out;
}

TEST(BitmapDecoderTest, DecodesAsSdlDoes) {
  const std::vector<Case> cases = Cases();
  int bothDecode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture theirs = DecodeWithSdl(c.bytes);
    DWORD error = ERROR_SUCCESS;
    const Picture ours = DecodeWithOurs(c.bytes, error);
    if (c.expect == Expect::OnlySdlTakes) {
      // Checked as well, so that a case listed under the wrong expectation fails instead of
      // passing unnoticed.
      EXPECT_TRUE(theirs.decoded);
      EXPECT_FALSE(ours.decoded);
      EXPECT_EQ(error, ERROR_BAD_FORMAT);
      continue;
    }
    // An ASSERT leaves the test at the first file on which the two disagree; a wrong pixel further
    // down is only an EXPECT, and the table goes on.
    ASSERT_EQ(ours.decoded, theirs.decoded) << "SDL: " << SDL_GetError();
    if (!ours.decoded) {
      // Agreeing to refuse is not enough: another error would mean that we failed for some other
      // reason than the file's format.
      EXPECT_EQ(error, ERROR_BAD_FORMAT);
      continue;
    }
    ++bothDecode;
    // Equal sizes make both rgb lists equally long, which the comparison by index below relies on.
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    size_t differ = 0;
    size_t first = 0;
    // Goes backwards so that first ends up as the lowest differing index. If pixels 9 and 4 differ
    // in a picture 3 wide, first is 4 and the message names (1, 1).
    for (size_t i = ours.rgb.size(); i-- > 0;) {
      if (ours.rgb[i] != theirs.rgb[i]) {
        ++differ;
        first = i;
      }
    }
    EXPECT_EQ(differ, 0u) << "first at (" << first % static_cast<size_t>(ours.width) << ", "
                          << first / static_cast<size_t>(ours.width) << "): ours " << std::hex
                          << (differ ? ours.rgb[first] : 0) << ", SDL's "
                          << (differ ? theirs.rgb[first] : 0);
  }
  // Most of the table is pictures both decode; a table of refusals would prove little.
  EXPECT_GT(bothDecode, static_cast<int>(cases.size()) / 2);
  std::printf("%zu files, %d decoded by both\n", cases.size(), bothDecode);
}

}  // namespace
