// Construction of a Surface from a Windows bitmap file, through the platform's decoder and GDI.
#pragma once

#include <memory>

#include "gfx/surface.h"
#include "platform/wince.h"

// The picture as RGB565, top row first, no colour key. A file that cannot be decoded, or a
// platform step that fails after decoding, gives the empty image. Null only if the Surface
// object itself cannot be allocated.
std::unique_ptr<Surface> LoadBitmapFile(LPCWSTR path);
