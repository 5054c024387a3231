#include "gfx/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "surface_helpers.h"

namespace {

constexpr uint16_t kBackground = 0xFFFF;
constexpr uint16_t kKey = 0x0000;

// A 256 x 256 sheet whose pixels name their cell and their place in it: high byte cell + 1,
// low byte row * 16 + column inside the cell. Pixels where the cell column plus row is a multiple
// of 3 are key-coloured, so glyphs have holes that must not be written.
void MakeSheet(Surface& sheet, bool holes) {
  Paint(sheet, [holes](int32_t x, int32_t y) {
    const int32_t cell = (y / 16) * 16 + x / 16, cx = x % 16, cy = y % 16;
    if (holes && (cx + cy) % 3 == 0) return kKey;
    return static_cast<uint16_t>((((cell + 1) & 0xFF) << 8) | (cy * 16 + cx));
  });
  sheet.SetColorKey(kKey);
}

struct Placement {
  int32_t sx, sy;  // cell corner in the sheet as drawn (turned or not)
  int32_t x, y;    // where it lands in the target
};

// The target after copying the given cells in order, each leaving out key-coloured pixels
// (every pixel copied when the sheet has no key).
void ExpectCells(const Surface& target, const Surface& sheet, const std::vector<Placement>& cells,
                 const Surface* before = nullptr) {
  int failures = 0;
  for (int32_t y = 0; y < target.height; ++y) {
    for (int32_t x = 0; x < target.width; ++x) {
      uint16_t want = before != nullptr ? At(*before, x, y) : kBackground;
      for (const Placement& p : cells) {
        const int32_t u = x - p.x, v = y - p.y;
        if (u >= 0 && u < 16 && v >= 0 && v < 16 &&
            (!sheet.useColorKey || At(sheet, p.sx + u, p.sy + v) != sheet.colorKey)) {
          want = At(sheet, p.sx + u, p.sy + v);
        }
      }
      if (At(target, x, y) != want && ++failures <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << At(target, x, y) << ", expected "
                      << want;
      }
    }
  }
}

TEST(DrawText, HorizontalCellsAndOverlap) {
  Surface sheet(256, 256);
  MakeSheet(sheet, true);
  Surface target(60, 40);
  target.Fill(0xFF, 0xFF, 0xFF);
  DrawText(target, sheet, "AB", 10, 20, false);
  // "A" is cell 33 at (16, 32), "B" cell 34 at (32, 32); "B" overlaps the right half of "A".
  EXPECT_EQ(At(sheet, 17, 32) >> 8, 34);
  ExpectCells(target, sheet, {{16, 32, 10, 20}, {32, 32, 18, 20}});
}

TEST(DrawText, VerticalQuitOnTurnedSheet) {
  Surface sheet(256, 256);
  MakeSheet(sheet, true);
  sheet.RotateClockwise();
  Surface target(240, 320);
  target.Fill(0xFF, 0xFF, 0xFF);
  OnBothVectorWidths([&] { DrawText(target, sheet, "Quit", 75, 150, true); });
  const std::vector<Placement> cells = {
      {192, 16, 75, 150}, {160, 80, 75, 158}, {176, 144, 75, 166}, {160, 64, 75, 174}};
  // Each turned cell still holds its own glyph: "Q" is cell 49, "u" 85, "i" 73, "t" 84. Column 15
  // of a turned cell is the glyph's top row.
  const int32_t cellNumbers[] = {49, 85, 73, 84};
  for (size_t k = 0; k < cells.size(); ++k) {
    EXPECT_EQ(At(sheet, cells[k].sx + 15, cells[k].sy + 1), ((cellNumbers[k] + 1) << 8) | 1);
  }
  ExpectCells(target, sheet, cells);
}

TEST(DrawText, SpaceEmptyAndCodesOutsideTheSheet) {
  Surface sheet(256, 256);
  MakeSheet(sheet, false);
  // A blank space cell, as the game's sheet has.
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) At(sheet, x, y) = kKey;
  }
  Surface target(120, 40);
  target.Fill(0xFF, 0xFF, 0xFF);
  DrawText(target, sheet, "", 10, 10, false);
  DrawText(target, sheet, " ", 10, 10, false);
  // Codes below 32 and above 127 draw nothing but move the pen; "A" lands five places on.
  DrawText(target, sheet, "\x01\x1f\x80\xff A", 10, 10, false);
  ExpectCells(target, sheet, {{16, 32, 50, 10}});

  // A sheet wider than 256 has pixels where codes 128 and up point in the vertical mode (0x90 at
  // (384, 0), 0xF0 at (288, 0)); none of them is read.
  Surface wide(512, 256);
  Paint(wide, [](int32_t x, int32_t y) {
    return static_cast<uint16_t>(0x8000 | ((x / 16) << 8) | ((y % 16) * 16 + x % 16));
  });
  wide.SetColorKey(kKey);
  Surface column(20, 120);
  column.Fill(0xFF, 0xFF, 0xFF);
  DrawText(column, wide,
           "\x01\x7f\x90\xf0"
           "A",
           2, 3, true);
  // Code 127 is the last cell of row 5, at (160, 240) in the vertical mode; "A" at (208, 16).
  ExpectCells(column, wide, {{160, 240, 2, 11}, {208, 16, 2, 35}});
}

// Where each character of a vertical text at (x, y) is copied from and to.
std::vector<Placement> VerticalCells(const char* text, int32_t x, int32_t y) {
  std::vector<Placement> cells;
  for (int32_t i = 0; text[i] != '\0'; ++i) {
    const int32_t code = static_cast<signed char>(text[i]);
    if (code < 32) continue;
    const int32_t n = code - 32;
    cells.push_back({(15 - n / 16) * 16, (n % 16) * 16, x, y + 8 * i});
  }
  return cells;
}

struct LineCase {
  const char* text;
  int32_t x, y;
};

// Vertical texts as the game draws them, drawn a line at a time when every cell is inside the
// target, cell by cell when some are not: the same pixels as copying cell after cell. On a
// target that already holds a picture, so that every row shows what each cell left alone.
TEST(DrawText, VerticalLinesAsCellAfterCell) {
  const LineCase cases[] = {
      {"Distance: 1234", 220, 100},
      {"New Game", 145, 135},
      {"W", 0, 0},
      {"\x01"
       "A\x1f"
       "B \x7f",
       30, 20},            // codes without a cell inside the line
      {"Quit", 230, 150},  // past the right edge: cell by cell, clipped
      {"Quit", 75, 300},   // past the bottom
      {"Quit", -4, 10},    // left of the target
      {"long line of text reaching past the bottom", 100, 10},
  };
  for (const bool keyed : {true, false}) {
    Surface sheet(256, 256);
    MakeSheet(sheet, true);
    if (!keyed) sheet.useColorKey = false;
    sheet.RotateClockwise();
    OnBothVectorWidths([&] {
      for (const LineCase& c : cases) {
        Surface before(240, 320);
        Paint(before,
              [](int32_t x, int32_t y) { return static_cast<uint16_t>(x * 3 + y * 7 + 1); });
        Surface target(240, 320);
        Paint(target,
              [](int32_t x, int32_t y) { return static_cast<uint16_t>(x * 3 + y * 7 + 1); });
        DrawText(target, sheet, c.text, c.x, c.y, true);
        SCOPED_TRACE(std::string(c.text) + (keyed ? "" : ", sheet without key"));
        ExpectCells(target, sheet, VerticalCells(c.text, c.x, c.y), &before);
      }
    });
  }
}

}  // namespace
