// GDI bitmaps and memory device contexts, and bitmap file decoding (SHLoadDIBitmap).
//
// Decoding is our own (core/bitmap_decoder.cpp); the decoded picture is kept as 32-bit pixels
// (bytes blue, green, red, alpha) and BitBlt converts it into 32-bit DIB sections as GDI would.
// Handles are keys into a table: a handle that was never created, or was deleted, is refused rather
// than followed.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/bitmap_probe.h"
#include "platform/core/bitmap_decoder.h"
#include "platform/core/paths.h"
#include "platform/host/host.h"
#include "platform/testing.h"
#include "platform/wince.h"

namespace platform {
namespace {

// Our handle range; windows and the other stock objects live below it.
constexpr uintptr_t kDefaultBitmapHandle = 0x100000;
constexpr uintptr_t kFirstHandle = 0x100010;
constexpr uintptr_t kHandleStep = 0x10;

// Limits on a DIB section: each side, and the whole pixel block.
constexpr int64_t kMaxDibSide = 65536;
constexpr int64_t kMaxDibBytes = int64_t{1} << 28;

enum class Kind { Bitmap, Dc };

struct GdiObject {
  Kind kind = Kind::Bitmap;
  bool stock = false;

  // Bitmaps: 32-bit pixels, bytes blue, green, red and a fourth byte, `stride` bytes a row.
  int32_t width = 0;
  int32_t height = 0;  // always positive; topDown tells the row order in memory
  bool topDown = true;
  ptrdiff_t stride = 0;
  uint8_t* pixels = nullptr;
  bool isDib = false;  // a DIB section: GetObjectW reports its bits
  WORD bitsPixel = 32;
  LONG widthBytes = 0;
  std::unique_ptr<DecodedBitmap> decoded;  // SHLoadDIBitmap's picture
  std::unique_ptr<uint32_t[]> dibBits;     // CreateDIBSection's pixels
  uintptr_t selectedInto = 0;              // the DC holding this bitmap, or 0

  // Device contexts: the bitmap selected into it.
  uintptr_t selected = kDefaultBitmapHandle;
};

struct GdiTable {
  std::map<uintptr_t, GdiObject> objects;
  uintptr_t next = kFirstHandle;

  GdiTable() {
    // The stock 1x1 monochrome bitmap that every new memory DC starts with.
    GdiObject& bitmap = objects[kDefaultBitmapHandle];
    bitmap.stock = true;
    bitmap.width = 1;
    bitmap.height = 1;
    bitmap.bitsPixel = 1;
    bitmap.widthBytes = 2;
  }

  uintptr_t Add(GdiObject&& object) {
    const uintptr_t handle = next;
    next += kHandleStep;
    objects.emplace(handle, std::move(object));
    return handle;
  }

  GdiObject* Find(const void* handle, Kind kind) {
    auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects.end() || it->second.kind != kind) {
      return nullptr;
    }
    return &it->second;
  }
};

GdiTable& Table() {
  static GdiTable table;
  return table;
}

// Opens a picture for reading (host::OpenRegularFileToRead). Null with *error set otherwise.
std::FILE* OpenPictureFile(LPCWSTR fileName, int64_t* size, DWORD* error) {
  if (fileName == nullptr) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  return host::OpenRegularFileToRead(HostPath(fileName), *size, *error);
}

struct PixelView {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  ptrdiff_t stride;
  bool topDown;

  uint8_t* Row(int32_t y) const {
    const int32_t memoryRow = topDown ? y : height - 1 - y;
    return pixels + memoryRow * stride;
  }
};

PixelView ViewOf(const GdiObject& bitmap) {
  return PixelView{bitmap.pixels, bitmap.width, bitmap.height, bitmap.stride, bitmap.topDown};
}

// Narrows a source or destination span [start, start + length) to [0, limit), moving the other
// side's start along with it.
void Clip(int64_t& start, int64_t& otherStart, int64_t& length, int64_t limit) {
  if (start < 0) {
    otherStart -= start;
    length += start;
    start = 0;
  }
  if (start + length > limit) {
    length = limit - start;
  }
}

}  // namespace

int LiveGdiObjects() {
  int count = 0;
  for (const auto& [handle, object] : Table().objects) {
    if (!object.stock) {
      ++count;
    }
  }
  return count;
}

}  // namespace platform

using platform::GdiObject;
using platform::Kind;

BOOL platform::ReadBitmapFileSize(LPCWSTR fileName, LONG* width, LONG* height) {
  int64_t size = 0;
  DWORD error = ERROR_SUCCESS;
  std::FILE* file = platform::OpenPictureFile(fileName, &size, &error);
  if (file == nullptr) {
    SetLastError(error);
    return FALSE;
  }
  platform::BitmapHeaders headers;
  error = platform::ReadBitmapHeaders(file, size, headers);
  std::fclose(file);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // Both fit: the width is a positive 32-bit value, the row count that of a height other than
  // the most negative one.
  if (width != nullptr) {
    *width = static_cast<LONG>(headers.width);
  }
  if (height != nullptr) {
    *height = static_cast<LONG>(headers.height < 0 ? -headers.height : headers.height);
  }
  return TRUE;
}

HBITMAP SHLoadDIBitmap(LPCWSTR fileName) {
  int64_t size = 0;
  DWORD error = ERROR_SUCCESS;
  std::FILE* file = platform::OpenPictureFile(fileName, &size, &error);
  if (file == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  // The headers are checked and the picture decoded from one open file, so the file cannot be
  // swapped between the check and the decoding.
  platform::BitmapHeaders headers;
  error = platform::ReadBitmapHeaders(file, size, headers);
  if (error == ERROR_SUCCESS) {
    error = platform::CheckBitmapDecodable(headers);
  }
  std::unique_ptr<platform::DecodedBitmap> decoded;
  if (error == ERROR_SUCCESS) {
    decoded = platform::DecodeBitmap(file, headers, error);
  }
  std::fclose(file);
  if (decoded == nullptr) {
    SetLastError(error);
    return nullptr;
  }
  GdiObject bitmap;
  bitmap.kind = Kind::Bitmap;
  bitmap.width = decoded->width;
  bitmap.height = decoded->height;
  bitmap.topDown = true;
  bitmap.stride = decoded->stride;
  bitmap.pixels = decoded->pixels.get();
  bitmap.bitsPixel = 32;
  bitmap.widthBytes = decoded->width * 4;
  bitmap.decoded = std::move(decoded);
  return reinterpret_cast<HBITMAP>(platform::Table().Add(std::move(bitmap)));
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  const GdiObject* bitmap = platform::Table().Find(object, Kind::Bitmap);
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (buffer == nullptr) {
    return static_cast<int>(sizeof(BITMAP));
  }
  if (size < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  BITMAP record{};
  record.bmType = 0;
  record.bmWidth = bitmap->width;
  record.bmHeight = bitmap->height;
  record.bmWidthBytes = bitmap->widthBytes;
  record.bmPlanes = 1;
  record.bmBitsPixel = bitmap->bitsPixel;
  record.bmBits = bitmap->isDib ? bitmap->pixels : nullptr;
  std::memcpy(buffer, &record, sizeof(record));
  return static_cast<int>(sizeof(BITMAP));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  (void)dc;  // with DIB_RGB_COLORS the context is not consulted
  if (bits != nullptr) {
    *bits = nullptr;
  }
  // Only what the loader asks for: uncompressed 32-bit pixels in process memory.
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int64_t width = header.biWidth;
  const int64_t height = header.biHeight;
  const int64_t rows = height < 0 ? -height : height;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biBitCount != 32 ||
      header.biCompression != BI_RGB || width <= 0 || width > platform::kMaxDibSide || rows == 0 ||
      rows > platform::kMaxDibSide || width * rows * 4 > platform::kMaxDibBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<uint32_t[]> store(new (std::nothrow) uint32_t[width * rows]());
  if (!store) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GdiObject bitmap;
  bitmap.kind = Kind::Bitmap;
  bitmap.width = static_cast<int32_t>(width);
  bitmap.height = static_cast<int32_t>(rows);
  bitmap.topDown = height < 0;
  bitmap.stride = static_cast<ptrdiff_t>(width * 4);
  bitmap.pixels = reinterpret_cast<uint8_t*>(store.get());
  bitmap.isDib = true;
  bitmap.bitsPixel = 32;
  bitmap.widthBytes = static_cast<LONG>(width * 4);
  bitmap.dibBits = std::move(store);
  if (bits != nullptr) {
    *bits = bitmap.pixels;
  }
  return reinterpret_cast<HBITMAP>(platform::Table().Add(std::move(bitmap)));
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc != nullptr && platform::Table().Find(dc, Kind::Dc) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GdiObject context;
  context.kind = Kind::Dc;
  return reinterpret_cast<HDC>(platform::Table().Add(std::move(context)));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  platform::GdiTable& table = platform::Table();
  GdiObject* context = table.Find(dc, Kind::Dc);
  GdiObject* bitmap = table.Find(object, Kind::Bitmap);
  if (context == nullptr || bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const uintptr_t dcHandle = reinterpret_cast<uintptr_t>(dc);
  const uintptr_t bitmapHandle = reinterpret_cast<uintptr_t>(object);
  const uintptr_t previous = context->selected;
  if (previous == bitmapHandle) {
    return object;
  }
  // A bitmap is selected into one memory DC at a time; the stock bitmap into any number.
  if (!bitmap->stock && bitmap->selectedInto != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiObject* old = table.Find(reinterpret_cast<void*>(previous), Kind::Bitmap);
  if (old != nullptr && !old->stock) {
    old->selectedInto = 0;
  }
  if (!bitmap->stock) {
    bitmap->selectedInto = dcHandle;
  }
  context->selected = bitmapHandle;
  return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
  platform::GdiTable& table = platform::Table();
  if (rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiObject* destDc = table.Find(dest, Kind::Dc);
  GdiObject* sourceDc = table.Find(source, Kind::Dc);
  if (destDc == nullptr || sourceDc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiObject* to = table.Find(reinterpret_cast<void*>(destDc->selected), Kind::Bitmap);
  GdiObject* from = table.Find(reinterpret_cast<void*>(sourceDc->selected), Kind::Bitmap);
  // The stock bitmap holds no pixels of ours to copy from or into.
  if (to == nullptr || from == nullptr || to->stock || from->stock || width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t dx = x;
  int64_t dy = y;
  int64_t sx = sourceX;
  int64_t sy = sourceY;
  int64_t w = width;
  int64_t h = height;
  platform::Clip(dx, sx, w, to->width);
  platform::Clip(sx, dx, w, from->width);
  platform::Clip(dy, sy, h, to->height);
  platform::Clip(sy, dy, h, from->height);
  if (w <= 0 || h <= 0) {
    return TRUE;
  }
  const platform::PixelView target = platform::ViewOf(*to);
  const platform::PixelView origin = platform::ViewOf(*from);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  // GDI copies a DIB's four bytes as they are; from a decoded picture the fourth byte is 0.
  const bool keepFourth = from->isDib;
  std::vector<uint8_t> row(rowBytes);
  // Both DCs may hold the same bitmap only if they are the same DC; copying the rows in the
  // order that reads each before it is overwritten keeps an overlapping copy correct.
  const bool upward = to == from && dy > sy;
  for (int64_t i = 0; i < h; ++i) {
    const int64_t r = upward ? h - 1 - i : i;
    std::memcpy(row.data(), origin.Row(static_cast<int32_t>(sy + r)) + sx * 4, rowBytes);
    if (!keepFourth) {
      for (size_t p = 3; p < rowBytes; p += 4) {
        row[p] = 0;
      }
    }
    std::memcpy(target.Row(static_cast<int32_t>(dy + r)) + dx * 4, row.data(), rowBytes);
  }
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  platform::GdiTable& table = platform::Table();
  GdiObject* bitmap = table.Find(object, Kind::Bitmap);
  if (bitmap == nullptr || bitmap->stock) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // As in Win32, a bitmap still selected into a DC cannot be deleted.
  if (bitmap->selectedInto != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  table.objects.erase(reinterpret_cast<uintptr_t>(object));
  return TRUE;
}

BOOL DeleteDC(HDC dc) {
  platform::GdiTable& table = platform::Table();
  GdiObject* context = table.Find(dc, Kind::Dc);
  if (context == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiObject* bitmap = table.Find(reinterpret_cast<void*>(context->selected), Kind::Bitmap);
  if (bitmap != nullptr && !bitmap->stock) {
    bitmap->selectedInto = 0;
  }
  table.objects.erase(reinterpret_cast<uintptr_t>(dc));
  return TRUE;
}
