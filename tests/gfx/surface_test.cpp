/*
 * Checks that colours pack to the expected 16-bit values, and that an image keeps its size, store
 * and colour key through construction, keying and quarter turns. The turn tests write known values
 * into the store, call RotateClockwise and compare the new layout, either through a copy taken by
 * Pixels or pixel by pixel. Each test builds its own images, so none depends on another having
 * run.
 */
#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

#include "surface_helpers.h"

namespace {

struct PackCase {
  uint32_t r, g, b;
  uint16_t expected;
};

TEST(PackRgb565, KeepsTopBitsOfLowByte) {
  // Only the low byte of each channel counts: 263 is 0x107, whose low byte 7 loses its low three
  // bits and gives blue 0. In the last case the bytes 0x08, 0x04 and 0x10 become 1, 1 and 2,
  // packed as 0x0800 + 0x0020 + 0x0002.
  const PackCase cases[] = {
      {255, 0, 255, 0xF81F},   {0, 0, 0, 0x0000},       {100, 100, 255, 0x633F},
      {100, 255, 100, 0x67EC}, {128, 128, 128, 0x8410}, {255, 255, 255, 0xFFFF},
      {7, 3, 7, 0x0000},       {511, 256, 263, 0xF800}, {0x1FF08, 0x304, 0x10, 0x0822},
  };
  for (const PackCase& c : cases) {
    EXPECT_EQ(PackRgb565(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(Surface, ConstructionAndColorKey) {
  Surface s(3, 2);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 2);
  EXPECT_TRUE(s.ownsPixels);
  ASSERT_NE(s.pixels, nullptr);
  EXPECT_FALSE(s.useColorKey);
  // Zero is a valid key, so useColorKey, not the key's value, tells whether one is set.
  s.SetColorKey(0x0000);
  EXPECT_TRUE(s.useColorKey);
  EXPECT_EQ(s.colorKey, 0x0000);
  s.SetColorKey(0xF81F);
  EXPECT_TRUE(s.useColorKey);
  EXPECT_EQ(s.colorKey, 0xF81F);
}

TEST(Surface, DefaultIsEmptyWithoutStore) {
  Surface s;
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_FALSE(s.ownsPixels);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_FALSE(s.useColorKey);
  // Every operation leaves the store-less image alone.
  s.RotateClockwise();
  s.Fill(1, 2, 3);
  s.FillRect(0, 0, 10, 10, 1, 2, 3);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 0);
}

TEST(Surface, UnrepresentableSizesGiveTheEmptyImage) {
  // 46341 squared is 2147488281, just above INT32_MAX, while 65536 squared would wrap to 0 in 32
  // bits and pass for an empty image.
  const int32_t sizes[][2] = {{-1, 5},        {5, -1},        {INT32_MIN, INT32_MIN},
                              {65536, 65536}, {INT32_MAX, 2}, {46341, 46341}};
  for (const auto& size : sizes) {
    Surface s(size[0], size[1]);
    EXPECT_EQ(s.width, 0) << size[0] << "x" << size[1];
    EXPECT_EQ(s.height, 0);
    EXPECT_FALSE(s.ownsPixels);
    EXPECT_EQ(s.pixels, nullptr);
  }
}

std::vector<uint16_t> Pixels(const Surface& s) {
  return {s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height};
}

TEST(Surface, RotateThreeByTwo) {
  Surface s(3, 2);
  const uint16_t A = 1, B = 2, C = 3, D = 4, E = 5, F = 6;
  const uint16_t old[] = {A, B, C, D, E, F};
  std::copy(std::begin(old), std::end(old), s.pixels);
  s.SetColorKey(B);
  // Kept to show that the turn rearranges the pixels within the same store.
  uint16_t* store = s.pixels;
  s.RotateClockwise();
  EXPECT_EQ(s.width, 2);
  EXPECT_EQ(s.height, 3);
  EXPECT_EQ(s.pixels, store);
  EXPECT_TRUE(s.ownsPixels);
  EXPECT_TRUE(s.useColorKey);
  EXPECT_EQ(s.colorKey, B);
  // Each new row is an old column read from the bottom up: the first, A over D, becomes D, A.
  EXPECT_EQ(Pixels(s), (std::vector<uint16_t>{D, A, E, B, F, C}));
}

TEST(Surface, RepeatedTurns) {
  Surface s(5, 3);
  Paint(s, Tag);
  const std::vector<uint16_t> original = Pixels(s);
  s.RotateClockwise();
  s.RotateClockwise();
  ASSERT_EQ(s.width, 5);
  ASSERT_EQ(s.height, 3);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(At(s, x, y), Tag(4 - x, 2 - y)) << x << "," << y;
    }
  }
  s.RotateClockwise();
  s.RotateClockwise();
  EXPECT_EQ(s.width, 5);
  EXPECT_EQ(Pixels(s), original);
}

TEST(Surface, RotateColumnAndSquare) {
  Surface column(1, 4);
  Paint(column, Tag);
  column.RotateClockwise();
  ASSERT_EQ(column.width, 4);
  ASSERT_EQ(column.height, 1);
  EXPECT_EQ(Pixels(column), (std::vector<uint16_t>{Tag(0, 3), Tag(0, 2), Tag(0, 1), Tag(0, 0)}));

  Surface square(256, 256);
  // The 65536 pixels get 65536 different values, so a misplaced one cannot go unnoticed.
  Paint(square, [](int32_t x, int32_t y) { return static_cast<uint16_t>(y * 256 + x); });
  square.SetColorKey(0);
  uint16_t* store = square.pixels;
  square.RotateClockwise();
  EXPECT_EQ(square.width, 256);
  EXPECT_EQ(square.height, 256);
  EXPECT_EQ(square.pixels, store);
  EXPECT_EQ(square.colorKey, 0);
  // New (255 - i, j) is old (j, i).
  EXPECT_EQ(At(square, 255, 0), 0);
  // Here i = 255 and j = 0, so the value comes from old (0, 255).
  EXPECT_EQ(At(square, 0, 0), 255 * 256);
  EXPECT_EQ(At(square, 250, 7), 5 * 256 + 7);

  Surface empty(0, 0);
  empty.SetColorKey(0);
  empty.RotateClockwise();
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
}

}  // namespace
