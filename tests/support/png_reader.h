// Reading a PNG file back, for the tests that check pictures the game wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The picture as 8-bit RGB, rows top first; false when the file cannot be read as PNG.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace test_support
