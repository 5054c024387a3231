#include "gfx/text.h"

#include "gfx/draw.h"

namespace {

constexpr int32_t kCell = 16;
constexpr int32_t kAdvance = 8;
constexpr int32_t kCellsPerRow = 16;

}  // namespace

void DrawText(Surface& target, const Surface& font, const char* text, int32_t x, int32_t y,
              bool vertical) {
  int32_t penX = x;
  int32_t penY = y;
  for (const char* c = text; *c != '\0'; ++c) {
    const int32_t code = static_cast<signed char>(*c);
    // Departure: the original addressed a cell for every code, reading outside the sheet for codes
    // below 32 or above 127 (negative as signed 8-bit); those codes draw nothing here.
    if (code >= 32) {
      const int32_t n = code - 32;
      int32_t sx;
      int32_t sy;
      if (vertical) {
        sx = (kCellsPerRow - 1 - n / kCellsPerRow) * kCell;
        sy = (n % kCellsPerRow) * kCell;
      } else {
        sx = (n % kCellsPerRow) * kCell;
        sy = (n / kCellsPerRow) * kCell;
      }
      BlitRect(font, target, sx, sy, kCell, kCell, penX, penY);
    }
    // The pen wraps in 32 bits as the original's did, without signed overflow.
    if (vertical) {
      penY = static_cast<int32_t>(static_cast<uint32_t>(penY) + kAdvance);
    } else {
      penX = static_cast<int32_t>(static_cast<uint32_t>(penX) + kAdvance);
    }
  }
}
