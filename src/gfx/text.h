// Bitmap-font text from a 256 x 256 sheet of 16 x 16 cells, one per character code from 32.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// Draws text with its first cell's top-left corner at (x, y), the pen moving 8 pixels per
// character: to the right in the horizontal mode, downward in the vertical mode (font turned
// once with RotateClockwise). Codes outside 32 to 127 draw nothing but still advance the pen.
void DrawText(Surface& target, const Surface& font, const char* text, int32_t x, int32_t y,
              bool vertical);
