// The native portrait screen as the player reads it: turned a quarter turn counterclockwise,
// native x pointing up and native y pointing right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Landscape image (native height wide, native width tall) of a packed native RGB565 frame,
// as 8-bit RGB triples, row by row from the top.
std::vector<uint8_t> LandscapeRgb(const uint16_t* pixels, int nativeWidth, int nativeHeight);

// Writes 8-bit RGB rows as a PNG file. False with a message naming the file on failure.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error);

}  // namespace platform
