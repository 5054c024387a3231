// Copies between images: source first, destination second.
#pragma once

#include <cstdint>

#include "gfx/surface.h"

// Copies the w x h rectangle at (sx, sy) of source to (dx, dy) of destination, leaving out
// pixels equal to the source's colour key when it has one. Only the part that lies inside both
// images is copied.
void BlitRect(const Surface& source, Surface& destination, int32_t sx, int32_t sy, int32_t w,
              int32_t h, int32_t dx, int32_t dy);

// The whole source at (dx, dy).
void Blit(const Surface& source, Surface& destination, int32_t dx, int32_t dy);

// Copies the w x h band at (sx, sy) of source, every pixel (no colour key), band row d going to
// destination row dy + d from column trunc(d / h * (edge1 - edge0) + edge0) + dx, computed in
// single precision. Clipped pixel by pixel to the destination; source rows and columns outside
// the source are left out.
void DrawSkewedStrip(const Surface& source, Surface& destination, int32_t sx, int32_t sy, int32_t w,
                     int32_t h, int32_t dx, int32_t dy, int32_t edge0, int32_t edge1);

// One strip's offset and edges, for DrawSkewedStrips.
struct StripEdges {
  int32_t dx;
  int32_t edge0;
  int32_t edge1;
};

// Two strips of one band: the same pixels as DrawSkewedStrip with first's offset and edges and
// then with second's, in one pass over the band's rows when the images do not share a store.
void DrawSkewedStrips(const Surface& source, Surface& destination, int32_t sx, int32_t sy,
                      int32_t w, int32_t h, int32_t dy, const StripEdges& first,
                      const StripEdges& second);
