#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "surface_helpers.h"

namespace {

constexpr uint16_t kBackground = 0xFFFF;

// Checks every pixel of s: expected(x, y) gives the value it must hold.
template <typename F>
void ExpectImage(const Surface& s, F expected, const char* what) {
  int failures = 0;
  for (int32_t y = 0; y < s.height && failures < 5; ++y) {
    for (int32_t x = 0; x < s.width && failures < 5; ++x) {
      const uint16_t want = expected(x, y);
      if (At(s, x, y) != want) {
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << At(s, x, y)
                      << ", expected " << want;
        ++failures;
      }
    }
  }
}

TEST(Fill, WholeImage) {
  Surface s(240, 320);
  s.Fill(100, 100, 255);
  ExpectImage(
      s, [](int32_t, int32_t) { return uint16_t{0x633F}; }, "fill");
}

struct FillRectCase {
  int32_t x1, y1, x2, y2;
  int32_t left, top, right, bottom;  // painted, inclusive; left > right when nothing is
};

TEST(FillRect, ClipsInclusiveCorners) {
  const FillRectCase cases[] = {
      {70, 110, 100, 220, 70, 110, 100, 220},  // 31 x 111
      {10, 10, -1, 20, 1, 0, 0, 0},            // x2 = -1
      {10, 10, 20, -1, 1, 0, 0, 0},            // y2 = -1
      {240, 10, 300, 20, 1, 0, 0, 0},          // x1 = width
      {241, 10, 300, 20, 1, 0, 0, 0},          // x1 past width
      {10, 320, 20, 400, 1, 0, 0, 0},          // y1 = height
      {239, 5, 239, 6, 239, 5, 239, 6},        // last column
      {0, 319, 500, 319, 0, 319, 239, 319},    // last row
      {-5, -5, 4, 4, 0, 0, 4, 4},              // top-left corner
      {-1, -1, 2, 2, 0, 0, 2, 2},
      {33, 44, 33, 44, 33, 44, 33, 44},          // one pixel
      {34, 44, 33, 50, 1, 0, 0, 0},              // x1 > x2
      {30, 45, 33, 44, 1, 0, 0, 0},              // y1 > y2
      {200, 300, 500, 500, 200, 300, 239, 319},  // bottom-right corner
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 239, 319},
  };
  const uint16_t colour = PackRgb565(100, 255, 100);
  for (const FillRectCase& c : cases) {
    Surface s(240, 320);
    s.Fill(0xFF, 0xFF, 0xFF);
    s.FillRect(c.x1, c.y1, c.x2, c.y2, 100, 255, 100);
    ExpectImage(
        s,
        [&](int32_t x, int32_t y) {
          const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
          return inside ? colour : kBackground;
        },
        ("FillRect " + std::to_string(c.x1) + "," + std::to_string(c.y1) + "," +
         std::to_string(c.x2) + "," + std::to_string(c.y2))
            .c_str());
  }
  Surface empty(0, 0);
  empty.FillRect(0, 0, 0, 0, 1, 2, 3);  // writes nothing into a zero-sized store
}

constexpr int32_t kSourceWidth = 12;
constexpr int32_t kSourceHeight = 3;

// A 12 x 3 source whose columns 1, 5 and 9 are all zeros.
void MakeSource(Surface& source) {
  Paint(source, [](int32_t x, int32_t y) { return x % 4 == 1 ? uint16_t{0} : Tag(x, y); });
}

struct KeyCase {
  bool sourceKeyed;
  bool destinationKeyed;
};

TEST(BlitRect, SourceKeyOnly) {
  const KeyCase cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const KeyCase& c : cases) {
    Surface source(kSourceWidth, kSourceHeight);
    MakeSource(source);
    if (c.sourceKeyed) source.SetColorKey(0x0000);
    Surface destination(16, 8);
    destination.Fill(0xFF, 0xFF, 0xFF);
    if (c.destinationKeyed) destination.SetColorKey(Tag(2, 1));  // a value being copied
    BlitRect(source, destination, 1, 1, 11, 2, 3, 6);
    ExpectImage(
        destination,
        [&](int32_t x, int32_t y) {
          const int32_t i = x - 3, j = y - 6;
          if (i < 0 || i >= 11 || j < 0 || j >= 2) return kBackground;
          const uint16_t p = At(source, 1 + i, 1 + j);
          return c.sourceKeyed && p == 0 ? kBackground : p;
        },
        c.sourceKeyed ? "keyed" : "unkeyed");
  }
}

TEST(BlitRect, EmptySizesCopyNothing) {
  Surface source(kSourceWidth, kSourceHeight);
  MakeSource(source);
  Surface tiny(0, 0);
  Surface destination(16, 8);
  destination.Fill(0xFF, 0xFF, 0xFF);
  BlitRect(source, destination, 0, 0, 0, 3, 0, 0);
  BlitRect(source, destination, 0, 0, 4, 0, 0, 0);
  BlitRect(source, destination, 0, 0, -4, -3, 0, 0);
  Blit(tiny, destination, 2, 2);
  Blit(Surface(), destination, 2, 2);
  Blit(source, tiny, 0, 0);
  ExpectImage(
      destination, [](int32_t, int32_t) { return kBackground; }, "empty");

  Blit(source, destination, 4, 5);
  ExpectImage(
      destination,
      [&](int32_t x, int32_t y) {
        const bool inside = x >= 4 && x < 16 && y >= 5 && y < 8;
        return inside ? At(source, x - 4, y - 5) : kBackground;
      },
      "whole");
}

struct RectCase {
  int32_t sx, sy, w, h, dx, dy;
};

// Rectangles that leave the source, the destination or both copy only the part inside both.
TEST(BlitRect, OutOfRangeRectanglesStayInside) {
  const RectCase cases[] = {
      {-2, -1, 12, 3, 0, 0},
      {2, 1, 15, 5, 0, 0},
      {0, 0, 12, 3, -2, -2},
      {0, 0, 12, 3, 8, 6},
      {0, 0, 12, 3, 100, 0},
      {0, 0, 12, 3, 0, -100},
      {-100, 0, 12, 3, 0, 0},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
      {0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {1, 0, INT32_MAX, INT32_MAX, -1, 0},
  };
  for (const bool keyed : {false, true}) {
    for (const RectCase& c : cases) {
      Surface source(kSourceWidth, kSourceHeight);
      MakeSource(source);
      if (keyed) source.SetColorKey(0);
      Surface destination(16, 8);
      destination.Fill(0xFF, 0xFF, 0xFF);
      BlitRect(source, destination, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
      ExpectImage(
          destination,
          [&](int32_t x, int32_t y) {
            const int64_t i = int64_t{x} - c.dx, j = int64_t{y} - c.dy;
            const int64_t px = c.sx + i, py = c.sy + j;
            if (i < 0 || i >= c.w || j < 0 || j >= c.h || px < 0 || px >= kSourceWidth || py < 0 ||
                py >= kSourceHeight) {
              return kBackground;
            }
            const uint16_t p = At(source, static_cast<int32_t>(px), static_cast<int32_t>(py));
            return keyed && p == 0 ? kBackground : p;
          },
          ("rect " + std::to_string(c.sx) + "," + std::to_string(c.sy) + " " + std::to_string(c.w) +
           "x" + std::to_string(c.h) + " at " + std::to_string(c.dx) + "," + std::to_string(c.dy))
              .c_str());
    }
  }
}

struct StartCase {
  int32_t edge0, edge1, d, column;
};

// Each band row is one pixel wide and tagged with its row, so the column it lands at is the
// row's start column.
TEST(DrawSkewedStrip, StartColumns) {
  const StartCase cases[] = {
      {40, 45, 0, 40},
      {40, 45, 1, 40},
      {40, 45, 10, 42},
      {40, 45, 19, 44},
      {45, 40, 1, 44},
      {45, 40, 19, 40},
      {50, 40, 2, 49},
      {200, 191, 3, 198},
      {100, 110, 7, 103},
      {100, 110, 13, 106},
      // 12 / 20 * -5 rounds to -3 before the add; a fused multiply-add would give 1.
      {5, 0, 12, 2},
  };
  OnBothVectorWidths([&] {
    for (const StartCase& c : cases) {
      Surface source(3, 20);
      Paint(source, [](int32_t x, int32_t y) { return x == 2 ? Tag(0, y) : uint16_t{0}; });
      Surface destination(240, 20);
      destination.Fill(0xFF, 0xFF, 0xFF);
      DrawSkewedStrip(source, destination, 2, 0, 1, 20, 0, 0, c.edge0, c.edge1);
      int32_t found = -1;
      for (int32_t x = 0; x < 240; ++x) {
        if (At(destination, x, c.d) != kBackground) {
          EXPECT_EQ(found, -1) << "second pixel in row";
          EXPECT_EQ(At(destination, x, c.d), Tag(0, c.d));
          found = x;
        }
      }
      EXPECT_EQ(found, c.column) << c.edge0 << " -> " << c.edge1 << " row " << c.d;
    }
  });
}

struct StripCase {
  int32_t sx, sy, dx, dy, edge, destinationHeight;
};

// With equal edges every row starts at edge + dx, so the expected picture is a plain shifted
// copy of the band, cut to the destination and to the source.
TEST(DrawSkewedStrip, ClipsPixelByPixel) {
  const StripCase cases[] = {
      {20, 3, -100, 0, 40, 20},   // floor: source columns sx+60..sx+99 at 0..39
      {20, 3, -100, -5, 40, 10},  // rows above the top and below the bottom skipped
      {20, 3, 0, 15, 200, 20},    // right edge: columns 200..239, rows 15..19 only
      {-30, 0, 0, 0, 10, 20},     // band starting left of the source
      {150, 130, 0, 0, 10, 20},   // band running past the source's right and bottom
      {0, 0, INT32_MIN, INT32_MAX, 10, 20},
  };
  for (const StripCase& c : cases) {
    Surface source(200, 140);
    Paint(source, Tag);
    source.SetColorKey(Tag(85, 5));  // ignored: key-coloured pixels are copied too
    Surface destination(240, c.destinationHeight);
    destination.Fill(0xFF, 0xFF, 0xFF);
    DrawSkewedStrip(source, destination, c.sx, c.sy, 100, 20, c.dx, c.dy, c.edge, c.edge);
    ExpectImage(
        destination,
        [&](int32_t x, int32_t y) {
          const int64_t d = int64_t{y} - c.dy, k = int64_t{x} - c.edge - c.dx;
          const int64_t px = c.sx + k, py = c.sy + d;
          if (d < 0 || d >= 20 || k < 0 || k >= 100 || px < 0 || px >= 200 || py < 0 || py >= 140) {
            return kBackground;
          }
          return Tag(static_cast<int32_t>(px), static_cast<int32_t>(py));
        },
        ("strip " + std::to_string(c.sx) + "," + std::to_string(c.sy) + " at " +
         std::to_string(c.dx) + "," + std::to_string(c.dy))
            .c_str());
  }
}

TEST(DrawSkewedStrip, EmptyBandDrawsNothing) {
  Surface source(10, 10);
  Paint(source, Tag);
  Surface destination(20, 20);
  destination.Fill(0xFF, 0xFF, 0xFF);
  DrawSkewedStrip(source, destination, 0, 0, 10, 0, 0, 0, 0, 5);
  DrawSkewedStrip(source, destination, 0, 0, 0, 10, 0, 0, 0, 5);
  DrawSkewedStrip(source, destination, 0, 0, -3, -3, 0, 0, 0, 5);
  ExpectImage(
      destination, [](int32_t, int32_t) { return kBackground; }, "empty strip");
}

// The strip as the steps state it, pixel by pixel: every single-precision result goes through
// a volatile, so no build fuses or widens them, and each row is read before it is written, as
// for a destination that shares the source's store.
void ReferenceStrip(const Surface& source, Surface& destination, int32_t sx, int32_t sy, int32_t w,
                    int32_t h, int32_t dx, int32_t dy, int32_t edge0, int32_t edge1) {
  if (h <= 0) return;
  volatile float rows = static_cast<float>(h);
  volatile float rise =
      static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(edge1) - uint32_t(edge0)));
  volatile float edge = static_cast<float>(edge0);
  for (int32_t d = h - 1; d >= 0; --d) {
    volatile float quotient = static_cast<float>(d) / rows;
    volatile float product = quotient * rise;
    volatile float start = product + edge;
    const int64_t x0 = static_cast<int64_t>(start) + dx;
    const int64_t y = int64_t{dy} + d;
    const int64_t row = int64_t{sy} + d;
    std::vector<uint16_t> band(static_cast<size_t>(std::max(w, 0)));
    for (int32_t k = 0; k < w; ++k) {
      const int64_t column = int64_t{sx} + k;
      const bool inSource = row >= 0 && row < source.height && column >= 0 && column < source.width;
      band[static_cast<size_t>(k)] =
          inSource ? source.pixels[row * source.width + column] : uint16_t{0};
    }
    for (int32_t k = 0; k < w; ++k) {
      const int64_t x = x0 + k;
      const int64_t column = int64_t{sx} + k;
      if (x < 0 || x >= destination.width || y < 0 || y >= destination.height) continue;
      if (row < 0 || row >= source.height || column < 0 || column >= source.width) continue;
      destination.pixels[y * destination.width + x] = band[static_cast<size_t>(k)];
    }
  }
}

// Draws the strip into one copy of destination and the reference into another and compares.
void ExpectStrip(const Surface& source, const Surface& destination, int32_t sx, int32_t sy,
                 int32_t w, int32_t h, int32_t dx, int32_t dy, int32_t edge0, int32_t edge1,
                 const std::string& what) {
  Surface drawn(destination.width, destination.height);
  Surface expected(destination.width, destination.height);
  const size_t count = static_cast<size_t>(destination.width) * destination.height;
  std::copy(destination.pixels, destination.pixels + count, drawn.pixels);
  std::copy(destination.pixels, destination.pixels + count, expected.pixels);
  DrawSkewedStrip(source, drawn, sx, sy, w, h, dx, dy, edge0, edge1);
  ReferenceStrip(source, expected, sx, sy, w, h, dx, dy, edge0, edge1);
  ExpectImage(
      drawn, [&](int32_t x, int32_t y) { return At(expected, x, y); }, what.c_str());
}

// Rows of every length the row copies tell apart (none, 1 to 15, 16 to 31, 32 to 64, longer),
// cut at the destination's right edge (ceiling-like, dx = 0) or left edge (floor-like,
// dx = -100), with level, rising and falling edges.
TEST(DrawSkewedStrip, RowsOfEveryLength) {
  Surface source(100, 60);
  Paint(source, Tag);
  Surface destination(240, 30);
  destination.Fill(0xFF, 0xFF, 0xFF);
  OnBothVectorWidths([&] {
    for (const int32_t rise : {0, 5, -7}) {
      for (int32_t edge = 125; edge <= 250; ++edge) {
        ExpectStrip(source, destination, 0, 7, 100, 20, 0, 3, edge, edge + rise,
                    "ceiling at " + std::to_string(edge) + " rising " + std::to_string(rise));
      }
      for (int32_t edge = -10; edge <= 115; ++edge) {
        ExpectStrip(source, destination, 0, 7, 100, 20, -100, 3, edge, edge + rise,
                    "floor at " + std::to_string(edge) + " rising " + std::to_string(rise));
      }
    }
  });
}

// Bands of one row to over a hundred, which the strip works out eight and sixty-four rows at a
// time, partly above and below the destination.
TEST(DrawSkewedStrip, BandHeights) {
  Surface source(120, 250);
  Paint(source, [](int32_t x, int32_t y) { return static_cast<uint16_t>(y * 120 + x + 1); });
  Surface destination(240, 160);
  destination.Fill(0xFF, 0xFF, 0xFF);
  OnBothVectorWidths([&] {
    for (const int32_t h : {1, 2, 7, 8, 9, 15, 16, 17, 20, 63, 64, 65, 100, 129, 200}) {
      for (const int32_t dy : {0, -5, 37, 150}) {
        ExpectStrip(source, destination, 10, 3, 100, h, -60, dy, 40, 97,
                    "h " + std::to_string(h) + " at " + std::to_string(dy));
        ExpectStrip(source, destination, 0, 30, 110, h, 0, dy, 200, 151,
                    "h " + std::to_string(h) + " at " + std::to_string(dy) + ", falling");
      }
    }
  });
}

struct FarCase {
  int32_t edge0, edge1, dx;
};

// Edges and offsets so large that the columns are worked out in 64 bits, and ones just small
// enough for 32, all brought back onto the image by dx.
TEST(DrawSkewedStrip, FarEdgesBroughtBack) {
  const FarCase cases[] = {
      {(1 << 27) - 40, (1 << 27) - 33, -(1 << 27) + 60},
      {(1 << 27), (1 << 27) + 3, -(1 << 27) + 10},
      {1 << 28, (1 << 28) + 7, -(1 << 28) + 30},
      {INT32_MAX - 5, INT32_MAX, -(INT32_MAX - 50)},
      {INT32_MIN + 20, INT32_MIN, INT32_MAX},
      {-(1 << 29), (1 << 29), 0},
  };
  Surface source(100, 20);
  Paint(source, Tag);
  Surface destination(240, 20);
  destination.Fill(0xFF, 0xFF, 0xFF);
  OnBothVectorWidths([&] {
    for (const FarCase& c : cases) {
      ExpectStrip(source, destination, 0, 0, 100, 20, c.dx, 0, c.edge0, c.edge1,
                  std::to_string(c.edge0) + " -> " + std::to_string(c.edge1) + " + " +
                      std::to_string(c.dx));
    }
  });
}

// A strip whose destination is its own source, the rows overlapping: row after row, the last
// first, each read before it is written.
TEST(DrawSkewedStrip, OwnStoreRowsInOrder) {
  for (const int32_t dy : {-3, 0, 4, 19}) {
    for (const int32_t dx : {-10, 0, 6}) {
      Surface drawn(120, 40);
      Paint(drawn, Tag);
      Surface expected(120, 40);
      Paint(expected, Tag);
      DrawSkewedStrip(drawn, drawn, 5, 8, 90, 20, dx, 8 + dy, 3, 11);
      ReferenceStrip(expected, expected, 5, 8, 90, 20, dx, 8 + dy, 3, 11);
      ExpectImage(
          drawn, [&](int32_t x, int32_t y) { return At(expected, x, y); },
          ("own store, moved " + std::to_string(dx) + ", " + std::to_string(dy)).c_str());
    }
  }
}

struct PairCase {
  int32_t sy, h, dy;
  StripEdges first, second;
};

// Two strips of a band drawn together give the pixels of the steps drawn for one strip and
// then for the other; where they cross, the second's.
TEST(DrawSkewedStrips, OneStripAfterTheOther) {
  const PairCase cases[] = {
      {7, 20, 3, {-100, 45, 48}, {0, 190, 184}},    // a band of the walls
      {7, 20, 3, {-100, 130, 150}, {0, 100, 90}},   // crossing in every row
      {7, 20, 3, {0, 100, 90}, {-100, 130, 150}},   // the same, the other way round
      {7, 20, -9, {-60, 40, 97}, {0, 200, 151}},    // cut at the top
      {50, 20, 20, {-100, 45, 48}, {0, 190, 184}},  // partly below the source
      {0, 70, -30, {-100, 45, 60}, {5, 170, 230}},  // more rows than are worked out at once
      {0, 20, 0, {-(1 << 28) + 30, 1 << 28, (1 << 28) + 7}, {0, 190, 184}},  // 64-bit columns
      {0, 20, 0, {-100, 45, 48}, {INT32_MAX, INT32_MIN + 20, INT32_MIN}},    // one off the image
  };
  Surface source(100, 60);
  Paint(source, Tag);
  Surface background(240, 30);
  background.Fill(0xFF, 0xFF, 0xFF);
  OnBothVectorWidths([&] {
    for (const PairCase& c : cases) {
      Surface drawn(240, 30);
      Surface expected(240, 30);
      std::copy(background.pixels, background.pixels + 240 * 30, drawn.pixels);
      std::copy(background.pixels, background.pixels + 240 * 30, expected.pixels);
      DrawSkewedStrips(source, drawn, 0, c.sy, 100, c.h, c.dy, c.first, c.second);
      for (const StripEdges& e : {c.first, c.second}) {
        ReferenceStrip(source, expected, 0, c.sy, 100, c.h, e.dx, c.dy, e.edge0, e.edge1);
      }
      ExpectImage(
          drawn, [&](int32_t x, int32_t y) { return At(expected, x, y); },
          ("pair " + std::to_string(c.first.edge0) + ", " + std::to_string(c.second.edge0) +
           " at " + std::to_string(c.dy))
              .c_str());
    }
  });
}

// Within one store the second strip reads the rows the first has written.
TEST(DrawSkewedStrips, OwnStoreOneStripAfterTheOther) {
  for (const int32_t dy : {-3, 0, 4}) {
    Surface drawn(120, 40);
    Paint(drawn, Tag);
    Surface expected(120, 40);
    Paint(expected, Tag);
    DrawSkewedStrips(drawn, drawn, 5, 8, 90, 20, 8 + dy, {-10, 3, 11}, {20, 7, 0});
    ReferenceStrip(expected, expected, 5, 8, 90, 20, -10, 8 + dy, 3, 11);
    ReferenceStrip(expected, expected, 5, 8, 90, 20, 20, 8 + dy, 7, 0);
    ExpectImage(
        drawn, [&](int32_t x, int32_t y) { return At(expected, x, y); },
        ("own store, moved " + std::to_string(dy)).c_str());
  }
}

// Keyed rows of every width the keyed copies tell apart, against the rule pixel by pixel.
TEST(BlitRect, KeyedRowsOfEveryWidth) {
  Surface source(80, 6);
  Paint(source,
        [](int32_t x, int32_t y) { return (x * 7 + y) % 5 == 0 ? uint16_t{0} : Tag(x, y); });
  source.SetColorKey(0);
  OnBothVectorWidths([&] {
    for (int32_t w = 1; w <= 80; ++w) {
      Surface destination(90, 10);
      destination.Fill(0xFF, 0xFF, 0xFF);
      BlitRect(source, destination, 0, 1, w, 4, 3, 2);
      ExpectImage(
          destination,
          [&](int32_t x, int32_t y) {
            const int32_t i = x - 3, j = y - 2;
            if (i < 0 || i >= w || j < 0 || j >= 4) return kBackground;
            const uint16_t p = At(source, i, 1 + j);
            return p == 0 ? kBackground : p;
          },
          ("keyed width " + std::to_string(w)).c_str());
    }
  });
}

// A keyed copy between two parts of one image.
TEST(BlitRect, KeyedWithinOneImage) {
  OnBothVectorWidths([] {
    Surface image(64, 40);
    Paint(image, [](int32_t x, int32_t y) { return (x + y) % 4 == 0 ? uint16_t{0} : Tag(x, y); });
    image.SetColorKey(0);
    Surface before(64, 40);
    Paint(before, [](int32_t x, int32_t y) { return (x + y) % 4 == 0 ? uint16_t{0} : Tag(x, y); });
    BlitRect(image, image, 2, 1, 27, 10, 30, 25);
    ExpectImage(
        image,
        [&](int32_t x, int32_t y) {
          const int32_t i = x - 30, j = y - 25;
          if (i < 0 || i >= 27 || j < 0 || j >= 10) return At(before, x, y);
          const uint16_t p = At(before, 2 + i, 1 + j);
          return p == 0 ? At(before, x, y) : p;
        },
        "keyed within one image");
  });
}

// Rows of every width the fills tell apart.
TEST(FillRect, RowsOfEveryWidth) {
  const uint16_t colour = PackRgb565(128, 128, 128);
  OnBothVectorWidths([&] {
    for (int32_t w = 1; w <= 70; ++w) {
      Surface s(90, 8);
      s.Fill(0xFF, 0xFF, 0xFF);
      s.FillRect(5, 2, 5 + w - 1, 4, 128, 128, 128);
      ExpectImage(
          s,
          [&](int32_t x, int32_t y) {
            return x >= 5 && x < 5 + w && y >= 2 && y <= 4 ? colour : kBackground;
          },
          ("fill width " + std::to_string(w)).c_str());
    }
  });
}

}  // namespace
