// The GDI objects under the loader: handle checks, selection, DIB sections and BitBlt.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "loader_helpers.h"
#include "platform/testing.h"
#include "platform/wince.h"

namespace {

// Checks the platform's GDI calls by what they return and by what they do to pixels, handles and
// the number of live objects. Info32 describes a 32-bit image, Dib makes a section from it whose
// pixels a test reaches by picture position, and the fixture compares the live count before and
// after each test, so a leaked DC or bitmap fails the test that leaked it. The blit tests select
// bitmaps into memory DCs, copy, and read the result straight from the section's memory. They then
// select the old objects back, since a bitmap still held by a DC cannot be deleted.
BITMAPINFO Info32(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A 32-bit DIB section and its pixels, seen in picture coordinates (row 0 at the top).
struct Dib {
  // The sign of h only chooses the row order, so Dib(3, -2) has height 2 and topDown true. The
  // signed value still goes to Info32, which is how the section learns its orientation. A failed
  // creation is not reported here; tests that care check handle and bits.
  Dib(LONG w, LONG h) : width(w), height(h < 0 ? -h : h), topDown(h < 0) {
    const BITMAPINFO info = Info32(w, h);
    handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  }
  // Runs when the test body ends, before TearDown counts the live objects. The bitmap must be out
  // of every DC by then, or the deletion is refused and the count stays too high.
  ~Dib() {
    if (handle != nullptr) {
      DeleteObject(handle);
    }
  }
  uint32_t& At(int x, int y) {
    // A bottom-up section stores the last picture row first. In Dib(3, 2), At(1, 0) gives row 2 -
    // 1 - 0 = 1 and index 1 * 3 + 1 = 4. Four-byte pixels need no row padding, so width alone is
    // the stride. Nothing checks x and y; callers keep them inside the picture.
    const int row = topDown ? y : height - 1 - y;
    return static_cast<uint32_t*>(bits)[row * width + x];
  }

  int width;
  int height;
  bool topDown;
  void* bits = nullptr;
  HBITMAP handle = nullptr;
};

// Makes a handle out of a bare number, to stand for one that no call ever returned.
HGDIOBJ Handle(uintptr_t value) { return reinterpret_cast<HGDIOBJ>(value); }

class GdiTest : public ::testing::Test {
 protected:
  // A baseline rather than an expected zero, so objects that were alive before the test do not
  // matter.
  void SetUp() override { liveAtStart = platform::LiveGdiObjects(); }
  void TearDown() override { EXPECT_EQ(platform::LiveGdiObjects(), liveAtStart); }
  int liveAtStart = 0;
};

TEST_F(GdiTest, DibSectionIsZeroedAndDescribed) {
  for (LONG height : {3, -3}) {
    SCOPED_TRACE(height);
    Dib dib(5, height);
    ASSERT_NE(dib.handle, nullptr);
    ASSERT_NE(dib.bits, nullptr);
    EXPECT_EQ(platform::LiveGdiObjects(), liveAtStart + 1);
    const std::vector<uint8_t> zero(5 * 3 * 4, 0);
    EXPECT_EQ(std::memcmp(dib.bits, zero.data(), zero.size()), 0);

    BITMAP bm;
    // Filled with a non-zero pattern so that a field GetObjectW leaves unwritten, such as bmType,
    // cannot pass by already being 0.
    std::memset(&bm, 0xCD, sizeof(bm));
    ASSERT_EQ(GetObjectW(dib.handle, sizeof(BITMAP), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, 5);
    // The height is reported as positive for the top-down section too, so the caller cannot learn
    // the row order from it.
    EXPECT_EQ(bm.bmHeight, 3);
    // 5 pixels of 4 bytes each.
    EXPECT_EQ(bm.bmWidthBytes, 20);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, dib.bits);
  }
}

TEST_F(GdiTest, UnsupportedDibSectionsAreRefused) {
  struct Case {
    const char* name;
    BITMAPINFO info;
    UINT usage;
    HANDLE section;
  };
  // Starts from a valid 4 x 4 header and lets the case spoil it, so each refusal has a single
  // cause.
  auto with = [](auto edit) {
    BITMAPINFO info = Info32(4, 4);
    edit(info.bmiHeader);
    return info;
  };
  // Only its address is used: as a non-null section handle, and as a non-null starting value for
  // bits.
  int section = 0;
  // The large sizes guard the size arithmetic. 65536 x 65536 is 2^32 pixels, which wraps to 0 in
  // 32 bits and would look like a tiny image, while 100000 x 100000 needs 40,000,000,000 bytes.
  // The most negative height has no positive counterpart in 32 bits, so it cannot simply be
  // negated.
  const Case cases[] = {
      {"24 bits", with([](auto& h) { h.biBitCount = 24; }), DIB_RGB_COLORS, nullptr},
      {"run-length", with([](auto& h) { h.biCompression = 1; }), DIB_RGB_COLORS, nullptr},
      {"zero width", with([](auto& h) { h.biWidth = 0; }), DIB_RGB_COLORS, nullptr},
      {"negative width", with([](auto& h) { h.biWidth = -4; }), DIB_RGB_COLORS, nullptr},
      {"zero height", with([](auto& h) { h.biHeight = 0; }), DIB_RGB_COLORS, nullptr},
      {"most negative height", with([](auto& h) { h.biHeight = INT32_MIN; }), DIB_RGB_COLORS,
       nullptr},
      {"100000 x 100000", with([](auto& h) { h.biWidth = h.biHeight = 100000; }), DIB_RGB_COLORS,
       nullptr},
      {"65536 x 65536", with([](auto& h) { h.biWidth = h.biHeight = 65536; }), DIB_RGB_COLORS,
       nullptr},
      {"two planes", with([](auto& h) { h.biPlanes = 2; }), DIB_RGB_COLORS, nullptr},
      {"short header", with([](auto& h) { h.biSize = 12; }), DIB_RGB_COLORS, nullptr},
      {"palette usage", Info32(4, 4), 1, nullptr},
      {"file mapping", Info32(4, 4), DIB_RGB_COLORS, &section},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts non-null, so finding null afterwards proves that the refused call cleared it.
    void* bits = &section;
    EXPECT_EQ(CreateDIBSection(nullptr, &c.info, c.usage, &bits, c.section, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  void* bits = &section;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST_F(GdiTest, GetObjectChecksHandleAndSize) {
  Dib dib(2, 2);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(dib.handle, sizeof(BITMAP) - 1, &bm), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // With no buffer the call answers with the size it needs, instead of failing as it does for a
  // buffer one byte short.
  EXPECT_EQ(GetObjectW(dib.handle, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(GetObjectW(Handle(0x12345678), sizeof(BITMAP), &bm), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectW(dc, sizeof(BITMAP), &bm), 0);  // a DC is not a bitmap
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiTest, UnknownAndDeletedHandlesAreRefused) {
  for (uintptr_t value : {uintptr_t{0}, uintptr_t{0x100008}, uintptr_t{0x7FFFFFF0}}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(DeleteObject(Handle(value)));
    EXPECT_FALSE(DeleteDC(static_cast<HDC>(Handle(value))));
    // One is added because a null DC is a valid argument here, as the next call shows; value 0
    // would otherwise succeed.
    EXPECT_EQ(CreateCompatibleDC(static_cast<HDC>(Handle(value + 1))), nullptr);
  }

  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  Dib dib(2, 2);
  // Each delete call refuses the other's kind of object and leaves it alive: dc is still used
  // below, and dib's destructor still has its bitmap to delete.
  EXPECT_FALSE(DeleteObject(dc));  // a DC is deleted with DeleteDC
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(dib.handle)));

  HDC second = CreateCompatibleDC(dc);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_FALSE(DeleteDC(second));
  // The deleted DC's handle stays refused for selection too, so dib.handle is not held by anything
  // afterwards.
  EXPECT_EQ(SelectObject(second, dib.handle), nullptr);

  const BITMAPINFO info = Info32(1, 1);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof(BITMAP), &bm), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiTest, StockObjectsAreNotDeleted) {
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));

  // A new memory DC holds the stock 1x1 bitmap, the same in every DC.
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  Dib a(1, 1);
  Dib b(1, 1);
  HGDIOBJ stock = SelectObject(first, a.handle);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(second, b.handle), stock);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(stock, sizeof(BITMAP), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmBits, nullptr);
  // Both DCs hold a section at this point, so the refusal comes from the bitmap being a stock
  // object and not from its being selected.
  EXPECT_FALSE(DeleteObject(stock));
  EXPECT_EQ(SelectObject(first, stock), a.handle);
  // The stock bitmap goes back into both DCs at once, which an ordinary bitmap may not do.
  EXPECT_EQ(SelectObject(second, stock), b.handle);
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteDC(first));
}

TEST_F(GdiTest, SelectedBitmapIsHeldByItsDc) {
  HDC dc = CreateCompatibleDC(nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  const BITMAPINFO info = Info32(2, 2);
  void* bits = nullptr;
  HBITMAP first = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Overwrites the first section's pixel pointer, which is harmless because this test works with
  // the handles alone.
  HBITMAP second = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  HGDIOBJ stock = SelectObject(dc, first);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(SelectObject(dc, first), first);       // already there
  // The refusal leaves other with its stock bitmap, which is what the later selection into it
  // returns.
  EXPECT_EQ(SelectObject(other, first), nullptr);  // one DC at a time
  EXPECT_FALSE(DeleteObject(first));

  // Selecting another bitmap releases the first; restoring the saved object releases both.
  EXPECT_EQ(SelectObject(dc, second), first);
  EXPECT_FALSE(DeleteObject(second));
  EXPECT_EQ(SelectObject(dc, stock), second);
  EXPECT_TRUE(DeleteObject(first));

  // Deleting the DC releases what it held.
  EXPECT_EQ(SelectObject(other, second), stock);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(second));
  EXPECT_TRUE(DeleteDC(dc));
}

// BitBlt against a model: each destination pixel inside the rectangle whose source pixel lies
// inside the source takes that pixel, every other pixel keeps its value.
TEST_F(GdiTest, BitBltCopiesClippedRectangles) {
  struct Case {
    int x, y, w, h, sx, sy;
  };
  // Covers offsets on either side, rectangles larger than both bitmaps, an empty one and ones
  // wholly outside. For {-1, -1, 3, 2, 0, 0}, destination (0, 0) takes source (1, 1), and only (0,
  // 0) and (1, 0) change.
  const Case cases[] = {
      {0, 0, 3, 2, 0, 0}, {1, 1, 3, 2, 0, 0},   {-1, -1, 3, 2, 0, 0}, {2, 3, 9, 9, 0, 0},
      {0, 0, 9, 9, 1, 1}, {0, 0, 2, 2, -1, -1}, {4, 0, 3, 2, 0, 0},   {0, 0, 3, 2, 3, 0},
      {1, 0, 2, 1, 1, 1}, {0, 0, 0, 2, 0, 0},   {-5, -5, 3, 2, 0, 0}, {3, 3, 2, 2, 2, 1},
  };
  // Every case runs for all four pairs of row orders, so a copy that forgets to flip rows fails.
  for (LONG sourceHeight : {2, -2}) {
    for (LONG destHeight : {4, -4}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source height " << sourceHeight << ", dest height "
                                        << destHeight << ", rect " << c.x << "," << c.y << " "
                                        << c.w << "x" << c.h << " from " << c.sx << "," << c.sy);
        Dib source(3, sourceHeight);
        Dib dest(4, destHeight);
        ASSERT_NE(source.handle, nullptr);
        ASSERT_NE(dest.handle, nullptr);
        for (int y = 0; y < 2; ++y) {
          for (int x = 0; x < 3; ++x) {
            // Each source pixel gets its own value, (2, 1) being 0xA0000012, so a pixel taken from
            // the wrong place shows. None equals the destination's 0xEEEEEEEE.
            source.At(x, y) = 0xA0000000u | static_cast<uint32_t>(y * 16 + x);
          }
        }
        for (int y = 0; y < 4; ++y) {
          for (int x = 0; x < 4; ++x) {
            dest.At(x, y) = 0xEEEEEEEEu;
          }
        }
        HDC destDc = CreateCompatibleDC(nullptr);
        HDC sourceDc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldDest = SelectObject(destDc, dest.handle);
        HGDIOBJ oldSource = SelectObject(sourceDc, source.handle);
        // Success is expected even when clipping leaves nothing to copy, as with the zero width or
        // a rectangle at x = 4.
        EXPECT_TRUE(BitBlt(destDc, c.x, c.y, c.w, c.h, sourceDc, c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < 4; ++y) {
          for (int x = 0; x < 4; ++x) {
            const int fromX = x - c.x + c.sx;
            const int fromY = y - c.y + c.sy;
            const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h &&
                                fromX >= 0 && fromX < 3 && fromY >= 0 && fromY < 2;
            // The source is read only when inside holds, which keeps At within the picture for
            // coordinates such as -1.
            const uint32_t expected = inside ? source.At(fromX, fromY) : 0xEEEEEEEEu;
            EXPECT_EQ(dest.At(x, y), expected) << "at " << x << "," << y;
          }
        }
        SelectObject(destDc, oldDest);
        SelectObject(sourceDc, oldSource);
        DeleteDC(sourceDc);
        DeleteDC(destDc);
      }
    }
  }
}

TEST_F(GdiTest, BitBltRefusesWhatItCannotCopy) {
  Dib source(2, 2);
  Dib dest(2, 2);
  // Index 0 is the bottom-left pixel, as both sections are bottom-up; the same index therefore
  // names the same pixel in each.
  static_cast<uint32_t*>(source.bits)[0] = 0x11223344u;
  HDC destDc = CreateCompatibleDC(nullptr);
  HDC sourceDc = CreateCompatibleDC(nullptr);
  HDC emptyDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldDest = SelectObject(destDc, dest.handle);
  HGDIOBJ oldSource = SelectObject(sourceDc, source.handle);

  constexpr DWORD kSrcAnd = 0x008800C6;
  EXPECT_FALSE(BitBlt(destDc, 0, 0, 2, 2, sourceDc, 0, 0, kSrcAnd));
  EXPECT_FALSE(BitBlt(destDc, 0, 0, 2, 2, emptyDc, 0, 0, SRCCOPY));  // holds the stock bitmap
  EXPECT_FALSE(BitBlt(emptyDc, 0, 0, 2, 2, sourceDc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(destDc, 0, 0, -2, 2, sourceDc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(destDc, 0, 0, 2, 2, static_cast<HDC>(Handle(0x4321)), 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(static_cast<HDC>(Handle(0x4321)), 0, 0, 2, 2, sourceDc, 0, 0, SRCCOPY));
  // Still the zero the section was created with, so none of the refused calls wrote this pixel.
  // The successful copy that follows uses the same two DCs, which shows that the refusals came
  // from the arguments.
  EXPECT_EQ(static_cast<uint32_t*>(dest.bits)[0], 0u);
  EXPECT_TRUE(BitBlt(destDc, 0, 0, 2, 2, sourceDc, 0, 0, SRCCOPY));
  EXPECT_EQ(static_cast<uint32_t*>(dest.bits)[0], 0x11223344u);  // all four bytes, DIB to DIB

  SelectObject(destDc, oldDest);
  SelectObject(sourceDc, oldSource);
  DeleteDC(emptyDc);
  DeleteDC(sourceDc);
  DeleteDC(destDc);
}

TEST_F(GdiTest, DecodedBitmapBlitsAsBlueGreenRedZero) {
  test_support::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::vector<bmp::Rgb> picture = {{1, 2, 3},    {4, 5, 6},    {7, 8, 9},
                                         {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
  const std::string path = dir.File("3x2.bmp");
  ASSERT_TRUE(bmp::WriteFile(path, bmp::Encode(3, 2, picture, 32, false, 0x77)));
  HBITMAP decoded = SHLoadDIBitmap(loader_test::Wide(path).c_str());
  ASSERT_NE(decoded, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(decoded, sizeof(BITMAP), &bm), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  // Unlike a DIB section, the decoded bitmap offers no pixel pointer, so its colours can only be
  // checked by blitting them into one.
  EXPECT_EQ(bm.bmBits, nullptr);

  Dib dest(3, -2);  // top-down: memory order is picture order
  HDC destDc = CreateCompatibleDC(nullptr);
  HDC sourceDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldDest = SelectObject(destDc, dest.handle);
  HGDIOBJ oldSource = SelectObject(sourceDc, decoded);
  EXPECT_TRUE(BitBlt(destDc, 0, 0, 3, 2, sourceDc, 0, 0, SRCCOPY));
  const uint8_t* bytes = static_cast<const uint8_t*>(dest.bits);
  // Pixel i starts at byte i * 4, with no gap between rows: pixel 4, the middle of the second row,
  // fills bytes 16 to 19.
  for (size_t i = 0; i < picture.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bytes[i * 4 + 0], picture[i].b);
    EXPECT_EQ(bytes[i * 4 + 1], picture[i].g);
    EXPECT_EQ(bytes[i * 4 + 2], picture[i].r);
    // The fourth byte must arrive as 0 here, whereas a copy between two sections carries it over
    // unchanged.
    EXPECT_EQ(bytes[i * 4 + 3], 0);
  }
  SelectObject(destDc, oldDest);
  // Must come before the deletion below, which would be refused while sourceDc still held the
  // bitmap.
  SelectObject(sourceDc, oldSource);
  EXPECT_TRUE(DeleteObject(decoded));
  EXPECT_FALSE(DeleteObject(decoded));
  DeleteDC(sourceDc);
  DeleteDC(destDc);
}

}  // namespace
