// The window's share of a frame: turning it to landscape and scaling it into a 32-bit surface,
// whole (a new surface) and as in flight (the cave's walls, the top and bottom sixths, scrolled;
// the sky between unchanged), through the 256 KB colour table and by arithmetic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/landscape.h"
#include "platform/sdl/presenter.h"

namespace {

using platform::sdl::ScaleLandscape;

constexpr int kWidth = platform::kLandscapeWidth;
constexpr int kHeight = platform::kLandscapeHeight;

std::vector<uint16_t> Pixels(uint32_t seed) {
  std::vector<uint16_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (uint16_t& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<uint16_t>(seed >> 16);
  }
  return pixels;
}

void BM_RotateToLandscape(benchmark::State& state) {
  const std::vector<uint16_t> native = Pixels(1);
  std::vector<uint16_t> landscape(native.size());
  for (auto _ : state) {
    platform::RotateToLandscape(native.data(), kHeight, kWidth, landscape.data());
    benchmark::DoNotOptimize(landscape.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateToLandscape);

// Arguments: the scale, whether in flight (else whole), whether through the table.
void BM_ScaleLandscape(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const bool flight = state.range(1) != 0;
  const bool table = state.range(2) != 0;
  const std::vector<uint16_t> picture = Pixels(2);
  std::vector<uint16_t> previous = picture;
  for (int row = 0; row < kHeight; ++row) {
    if (row >= kHeight / 6 && row < kHeight - kHeight / 6) continue;
    for (int column = 0; column < kWidth; ++column) previous[row * kWidth + column] ^= 1;
  }
  std::vector<uint32_t> palette(65536);
  for (uint32_t colour = 0; colour < palette.size(); ++colour) {
    const platform::Rgb8 c = platform::ExpandRgb565(static_cast<uint16_t>(colour));
    palette[colour] = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  }
  const int pitch = kWidth * scale;
  std::vector<uint32_t> target(static_cast<size_t>(pitch) * kHeight * scale);
  std::vector<platform::sdl::Rect> changed;
  for (auto _ : state) {
    ScaleLandscape(picture.data(), flight ? previous.data() : nullptr, kWidth, kHeight, scale,
                   table ? palette.data() : nullptr, target.data(), pitch, &changed);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScaleLandscape)
    ->ArgNames({"scale", "flight", "table"})
    ->ArgsProduct({{1, 4, 8}, {0, 1}, {0, 1}});

}  // namespace
