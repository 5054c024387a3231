// Windows bitmap files decoded into 32-bit pixels (bytes blue, green, red, and 0xFF).
//
// What is decoded, and how, is what SDL 2.26's BMP decoder and its conversion to ARGB8888 do
// for the same file, pixel for pixel, so that any picture looks the same whichever of the two
// reads it (the loader's decoder test and the fuzz target compare them):
// - info headers of 12 bytes (16-bit sizes, 3-byte palette entries), 40 bytes and longer; the
//   masks of BI_BITFIELDS come from just past the first 40 bytes of the info header whatever
//   its length (alpha when it is 56 bytes or more), none from a 64-byte OS/2 header;
// - palettes are read from the end of the info header: biClrUsed entries, all 256 when it is 0
//   or more than 256 (whatever the bit depth); bytes past the end of the file read as 0xFF;
// - an uncompressed pixel whose index is past the palette refuses the file; a run-length one
//   is black;
// - run-length data writes into rows of the width rounded up to 4 bytes, laid one after the
//   other, so a run past a row's end goes on into the row below it and a run past the bottom
//   row is lost; data that ends before the end-of-bitmap mark refuses the file;
// - 16- and 32-bit channel masks are taken only where SDL knows a pixel format for them;
//   channels narrower than 8 bits are widened as v * 255 / (2^bits - 1) rounded down, and the
//   green of 5-6-5 in two parts (its top three bits and its low three, each widened so and
//   added), as SDL's table-driven 5-6-5 conversion does; 10-bit channels keep their top 8.
// Some malformed files that SDL made something of are refused by CheckBitmapDecodable: 2-bit
// pictures, rows missing their last padding bytes, run-length data stored top-down or at the
// other depth, pixel data inside the headers, and masks past the end of the file.

#include "platform/core/bitmap_decoder.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace platform {
namespace {

// Limits on what a bitmap file may declare. Far beyond any picture of the game; they keep a
// lying header from making the decoder attempt an allocation the file could never fill.
constexpr int64_t kMaxFileSide = 16384;
constexpr int64_t kMaxFilePixels = int64_t{1} << 24;

// The file header, the longest info header that is read (40 bytes) and four masks after it.
constexpr size_t kHeaderBytes = 14 + 40 + 16;

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool SeekTo(std::FILE* file, int64_t offset) {
  return offset >= 0 && offset <= LONG_MAX &&
         std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// One channel of a packed pixel: its mask, where it starts and how many bits it has.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Channel ChannelOf(uint32_t mask) {
  Channel channel;
  channel.mask = mask;
  if (mask != 0) {
    while (((mask >> channel.shift) & 1u) == 0) {
      ++channel.shift;
    }
    while (channel.shift + channel.bits < 32 && ((mask >> (channel.shift + channel.bits)) & 1u)) {
      ++channel.bits;
    }
  }
  return channel;
}

// A channel's value of the given width, widened or narrowed to 8 bits.
uint8_t Widen(uint32_t value, int bits) {
  if (bits >= 8) {
    return static_cast<uint8_t>(value >> (bits - 8));
  }
  return static_cast<uint8_t>(value * 255u / ((1u << bits) - 1u));
}

uint8_t Extract(uint32_t pixel, const Channel& channel) {
  return Widen((pixel & channel.mask) >> channel.shift, channel.bits);
}

// A 16- or 32-bit pixel layout.
struct PackedFormat {
  Channel red;
  Channel green;
  Channel blue;
  bool splitGreen = false;  // 5-6-5: green widened in two parts
};

struct MaskSet {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t alpha;
};

// The channel layouts that a 16- or 32-bit picture may declare; any other is refused.
constexpr MaskSet kMasks16[] = {
    {0x7C00, 0x03E0, 0x001F, 0x0000}, {0x001F, 0x03E0, 0x7C00, 0x0000},
    {0x0F00, 0x00F0, 0x000F, 0xF000}, {0xF000, 0x0F00, 0x00F0, 0x000F},
    {0x000F, 0x00F0, 0x0F00, 0xF000}, {0x00F0, 0x0F00, 0xF000, 0x000F},
    {0x7C00, 0x03E0, 0x001F, 0x8000}, {0xF800, 0x07C0, 0x003E, 0x0001},
    {0x001F, 0x03E0, 0x7C00, 0x8000}, {0x003E, 0x07C0, 0xF800, 0x0001},
    {0xF800, 0x07E0, 0x001F, 0x0000}, {0x001F, 0x07E0, 0xF800, 0x0000},
};
constexpr MaskSet kMasks32[] = {
    {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00000000},
    {0xFF000000, 0x00FF0000, 0x0000FF00, 0x00000000},
    {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00000000},
    {0x0000FF00, 0x00FF0000, 0xFF000000, 0x00000000},
    {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
    {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
    {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
    {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
};
constexpr MaskSet kRgb565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr MaskSet kRgb555 = {0x7C00, 0x03E0, 0x001F, 0};
constexpr MaskSet kRgb888 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};

bool Same(const MaskSet& a, const MaskSet& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The layout of a 16- or 32-bit picture; false when its masks name none.
bool PackedFormatOf(const BitmapHeaders& h, PackedFormat& out) {
  MaskSet masks{h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  if (h.compression != kBiBitfields) {
    masks = h.bitCount == 16 ? kRgb555 : kRgb888;
  } else if (masks.red == 0) {
    // No red mask: the depth's plain layout, whatever the other masks say.
    masks = h.bitCount == 16 ? kRgb565 : kRgb888;
  } else if (h.bitCount == 16 && Same(masks, MaskSet{0x003F, 0x07C0, 0xF800, 0})) {
    // Read as 5-6-5, as SDL has it.
    masks = kRgb565;
  } else {
    bool known = false;
    if (h.bitCount == 16) {
      for (const MaskSet& m : kMasks16) known = known || Same(m, masks);
    } else {
      for (const MaskSet& m : kMasks32) known = known || Same(m, masks);
    }
    if (!known) {
      return false;
    }
  }
  out.red = ChannelOf(masks.red);
  out.green = ChannelOf(masks.green);
  out.blue = ChannelOf(masks.blue);
  out.splitGreen = Same(MaskSet{masks.red, masks.green, masks.blue, 0}, kRgb565);
  return true;
}

void PutPixel(uint8_t* out, uint8_t red, uint8_t green, uint8_t blue) {
  out[0] = blue;
  out[1] = green;
  out[2] = red;
  out[3] = 0xFF;
}

void PutPacked(uint8_t* out, uint32_t pixel, const PackedFormat& f) {
  uint8_t green = Extract(pixel, f.green);
  if (f.splitGreen) {
    const uint32_t value = (pixel & f.green.mask) >> f.green.shift;
    green = static_cast<uint8_t>(Widen(value & 0x38, 6) + Widen(value & 0x07, 6));
  }
  PutPixel(out, Extract(pixel, f.red), green, Extract(pixel, f.blue));
}

// A palette: count entries read from the file, blue, green, red; those past it are black.
struct Palette {
  int count = 0;
  uint8_t bgr[256][3] = {};
};

DWORD ReadPalette(std::FILE* file, const BitmapHeaders& h, Palette& palette) {
  palette.count = h.colorsUsed == 0 || h.colorsUsed > 256 ? 256 : static_cast<int>(h.colorsUsed);
  const size_t entryBytes = h.infoSize == 12 ? 3 : 4;
  uint8_t raw[256 * 4];
  std::memset(raw, 0xFF, sizeof(raw));
  if (!SeekTo(file, 14 + h.infoSize)) {
    return ERROR_READ_FAULT;
  }
  // A palette cut short by the end of the file keeps 0xFF in the bytes it does not reach.
  const size_t wanted = entryBytes * static_cast<size_t>(palette.count);
  if (std::fread(raw, 1, wanted, file) < wanted && std::ferror(file)) {
    return ERROR_READ_FAULT;
  }
  for (int i = 0; i < palette.count; ++i) {
    std::memcpy(palette.bgr[i], raw + static_cast<size_t>(i) * entryBytes, 3);
  }
  return ERROR_SUCCESS;
}

// Bytes of the file read one at a time, from where it stands.
class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file) {}
  bool Next(uint8_t& byte) {
    if (next_ == end_) {
      end_ = std::fread(buffer_, 1, sizeof(buffer_), file_);
      next_ = 0;
      if (end_ == 0) {
        return false;
      }
    }
    byte = buffer_[next_++];
    return true;
  }

 private:
  std::FILE* file_;
  uint8_t buffer_[4096];
  size_t next_ = 0;
  size_t end_ = 0;
};

// Run-length data (RLE8, or RLE4 when four) into indices: rows of pitch bytes, bottom row last
// in memory, the start of a row's data at the bottom of the picture. False when the data ends
// before its end-of-bitmap mark.
bool ExpandRuns(ByteReader& in, bool four, uint8_t* indices, int64_t pitch, int64_t rows) {
  const int64_t total = pitch * rows;
  int64_t row = (rows - 1) * pitch;  // where the current row starts; it may leave the picture
  int64_t column = 0;
  auto put = [&](uint8_t index) {
    const int64_t at = row + column++;
    if (at >= 0 && at < total) {
      indices[at] = index;
    }
  };
  for (;;) {
    uint8_t count = 0;
    if (!in.Next(count)) return false;
    if (count != 0) {  // a run of one index, or of two alternating
      uint8_t value = 0;
      if (!in.Next(value)) return false;
      for (int i = 0; i < count; ++i) {
        put(four ? static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value);
      }
      continue;
    }
    uint8_t code = 0;
    if (!in.Next(code)) return false;
    if (code == 0) {  // end of line
      column = 0;
      row -= pitch;
    } else if (code == 1) {  // end of bitmap
      return true;
    } else if (code == 2) {  // move right and up
      uint8_t right = 0;
      uint8_t up = 0;
      if (!in.Next(right)) return false;
      column += right;
      if (!in.Next(up)) return false;
      row -= up * pitch;
    } else {  // code indices stored as they are, padded to a 2-byte boundary
      const int bytes = four ? (code + 1) / 2 : code;
      uint8_t value = 0;
      for (int i = 0; i < code; ++i) {
        if (!four) {
          if (!in.Next(value)) return false;
          put(value);
        } else if ((i & 1) == 0) {
          if (!in.Next(value)) return false;
          put(value >> 4);
        } else {
          put(value & 0x0F);
        }
      }
      if ((bytes & 1) != 0 && !in.Next(value)) return false;
    }
  }
}

}  // namespace

DWORD ReadBitmapHeaders(std::FILE* file, int64_t fileSize, BitmapHeaders& out) {
  uint8_t header[kHeaderBytes] = {};
  const size_t got = std::fread(header, 1, sizeof(header), file);
  if (std::ferror(file)) {
    return ERROR_READ_FAULT;
  }
  if (got < 18 || header[0] != 'B' || header[1] != 'M') {
    return ERROR_BAD_FORMAT;
  }
  out.fileSize = fileSize;
  out.pixelOffset = Le32(header + 10);
  out.infoSize = Le32(header + 14);
  if (out.infoSize == 12) {  // the old core header: 16-bit unsigned sizes
    if (got < 14 + 12) {
      return ERROR_BAD_FORMAT;
    }
    out.width = Le16(header + 18);
    out.height = Le16(header + 20);
    out.bitCount = Le16(header + 24);
  } else if (out.infoSize >= 40) {
    if (got < 14 + 40) {
      return ERROR_BAD_FORMAT;
    }
    out.width = static_cast<int32_t>(Le32(header + 18));
    out.height = static_cast<int32_t>(Le32(header + 22));
    out.bitCount = Le16(header + 28);
    out.compression = Le32(header + 30);
    out.colorsUsed = Le32(header + 46);
    // An OS/2 2.x header (64 bytes) has no masks.
    if (out.compression == kBiBitfields && out.infoSize != 64) {
      const size_t maskCount = out.infoSize >= 56 ? 4 : 3;
      out.masksPresent = got >= 14 + 40 + 4 * maskCount;
      for (size_t i = 0; i < maskCount && out.masksPresent; ++i) {
        out.masks[i] = Le32(header + 14 + 40 + 4 * i);
      }
    }
  } else {
    return ERROR_BAD_FORMAT;
  }
  // The most negative height has no positive row count.
  if (out.width <= 0 || out.height == 0 || out.height == INT32_MIN) {
    return ERROR_BAD_FORMAT;
  }
  return ERROR_SUCCESS;
}

DWORD CheckBitmapDecodable(const BitmapHeaders& h) {
  const bool topDown = h.height < 0;
  const int64_t rows = topDown ? -h.height : h.height;
  if (h.width > kMaxFileSide || rows > kMaxFileSide || h.width * rows > kMaxFilePixels) {
    return ERROR_FILE_TOO_LARGE;
  }
  if (14 + h.infoSize > h.fileSize || h.pixelOffset < 14 + h.infoSize ||
      h.pixelOffset >= h.fileSize) {
    return ERROR_BAD_FORMAT;
  }
  switch (h.compression) {
    case BI_RGB:
      if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 &&
          h.bitCount != 24 && h.bitCount != 32) {
        return ERROR_BAD_FORMAT;
      }
      break;
    case kBiRle8:
    case kBiRle4:
      // Run-length data is stored bottom-up only; its length says nothing of the picture's
      // size, so only the pixel limit above bounds it.
      if (topDown || h.bitCount != (h.compression == kBiRle8 ? 8u : 4u)) {
        return ERROR_BAD_FORMAT;
      }
      return ERROR_SUCCESS;
    case kBiBitfields:
      if ((h.bitCount != 16 && h.bitCount != 32) || !h.masksPresent) {
        return ERROR_BAD_FORMAT;
      }
      break;
    default:
      return ERROR_BAD_FORMAT;
  }
  // Uncompressed rows are padded to 4 bytes; the file must hold every declared row.
  const int64_t rowBytes = (h.width * h.bitCount + 31) / 32 * 4;
  return rowBytes * rows <= h.fileSize - h.pixelOffset ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

std::unique_ptr<DecodedBitmap> DecodeBitmap(std::FILE* file, const BitmapHeaders& h, DWORD& error) {
  const bool topDown = h.height < 0;
  const int32_t width = static_cast<int32_t>(h.width);
  const int32_t rows = static_cast<int32_t>(topDown ? -h.height : h.height);
  const bool runLength = h.compression == kBiRle8 || h.compression == kBiRle4;
  const bool indexed = runLength || h.bitCount <= 8;

  PackedFormat packed;
  if ((h.bitCount == 16 || h.bitCount == 32) && !PackedFormatOf(h, packed)) {
    error = ERROR_BAD_FORMAT;
    return nullptr;
  }
  Palette palette;
  if (indexed) {
    error = ReadPalette(file, h, palette);
    if (error != ERROR_SUCCESS) {
      return nullptr;
    }
  }

  std::unique_ptr<DecodedBitmap> out(new (std::nothrow) DecodedBitmap);
  const size_t stride = static_cast<size_t>(width) * 4;
  if (out != nullptr) {
    out->pixels.reset(new (std::nothrow) uint8_t[stride * static_cast<size_t>(rows)]);
  }
  if (out == nullptr || out->pixels == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  out->width = width;
  out->height = rows;
  out->stride = static_cast<ptrdiff_t>(stride);
  if (!SeekTo(file, h.pixelOffset)) {
    error = ERROR_READ_FAULT;
    return nullptr;
  }

  if (runLength) {
    const int64_t pitch = (int64_t{width} + 3) / 4 * 4;
    const size_t count = static_cast<size_t>(pitch) * static_cast<size_t>(rows);
    std::unique_ptr<uint8_t[]> indices(new (std::nothrow) uint8_t[count]());
    if (indices == nullptr) {
      error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    ByteReader in(file);
    const bool complete = ExpandRuns(in, h.compression == kBiRle4, indices.get(), pitch, rows);
    if (std::ferror(file)) {
      error = ERROR_READ_FAULT;
      return nullptr;
    }
    if (!complete) {
      error = ERROR_BAD_FORMAT;
      return nullptr;
    }
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* from = indices.get() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
      uint8_t* to = out->pixels.get() + static_cast<size_t>(y) * stride;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* c = palette.bgr[from[x]];
        PutPixel(to + 4 * static_cast<size_t>(x), c[2], c[1], c[0]);
      }
    }
    return out;
  }

  const size_t rowBytes = (static_cast<size_t>(width) * h.bitCount + 31) / 32 * 4;
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
  if (row == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  for (int32_t k = 0; k < rows; ++k) {
    if (std::fread(row.get(), 1, rowBytes, file) != rowBytes) {
      error = std::ferror(file) ? ERROR_READ_FAULT : ERROR_BAD_FORMAT;
      return nullptr;
    }
    const int32_t y = topDown ? k : rows - 1 - k;
    uint8_t* to = out->pixels.get() + static_cast<size_t>(y) * stride;
    const uint8_t* from = row.get();
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* pixel = to + 4 * static_cast<size_t>(x);
      const size_t ux = static_cast<size_t>(x);
      switch (h.bitCount) {
        case 16:
          PutPacked(pixel, Le16(from + 2 * ux), packed);
          break;
        case 24:
          PutPixel(pixel, from[3 * ux + 2], from[3 * ux + 1], from[3 * ux]);
          break;
        case 32:
          PutPacked(pixel, Le32(from + 4 * ux), packed);
          break;
        default: {  // 1, 4 or 8 bits: indices, the leftmost in the high bits of a byte
          const size_t bit = ux * h.bitCount;
          const unsigned shift = 8 - h.bitCount - static_cast<unsigned>(bit % 8);
          const unsigned index = (from[bit / 8] >> shift) & ((1u << h.bitCount) - 1);
          if (index >= static_cast<unsigned>(palette.count)) {
            error = ERROR_BAD_FORMAT;  // a colour past the palette
            return nullptr;
          }
          const uint8_t* c = palette.bgr[index];
          PutPixel(pixel, c[2], c[1], c[0]);
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace platform
