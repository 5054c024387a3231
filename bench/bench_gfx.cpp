// Per-call cost of the imaging primitives, next to SDL2 doing the same work and to plain
// memset / memcpy of the same bytes as the floor.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/draw.h"
#include "gfx/surface.h"
#include "gfx/text.h"

namespace {

constexpr int32_t kScreenWidth = 240;
constexpr int32_t kScreenHeight = 320;
constexpr int32_t kSpriteWidth = 35;
constexpr int32_t kSpriteHeight = 50;
// Full red and full blue with no green in 5-6-5 form. SpritePixel's own colours are steps of grey,
// so none of them can be mistaken for the key.
constexpr uint16_t kKey = 0xF81F;

// A sprite-like picture: an ellipse of varied colour with a few holes, key colour around it.
uint16_t SpritePixel(int32_t x, int32_t y) {
  // Twice the distance from the centre, so that the centre of the even height, which falls between
  // two rows, needs no fractions: y = 0 gives -49 and y = 49 gives 49.
  const int32_t cx = 2 * x - (kSpriteWidth - 1), cy = 2 * y - (kSpriteHeight - 1);
  // The ellipse equation multiplied out by both squared sizes, which avoids division and still
  // fits in 32 bits. Pixel (17, 0) gives 2,941,225 against a limit of 3,062,500 and is inside; the
  // corner (0, 0) gives 5,831,225 and takes the key.
  const bool inside =
      cx * cx * kSpriteHeight * kSpriteHeight + cy * cy * kSpriteWidth * kSpriteWidth <=
      kSpriteWidth * kSpriteWidth * kSpriteHeight * kSpriteHeight;
  if (!inside || (x % 7 == 3 && y % 5 == 1)) return kKey;
  // The multiplier adds one step of red, two of green and one of blue. A factor of 1 to 30 keeps
  // each field from carrying into the next: 30 gives 0xF79E.
  return static_cast<uint16_t>(0x0841 * ((x + y) % 30 + 1));
}

void BM_Fill(benchmark::State& state) {
  Surface s(kScreenWidth, kScreenHeight);
  for (auto _ : state) {
    s.Fill(100, 100, 255);
    // Nothing reads the pixels afterwards, so these two calls make the compiler treat the stores
    // as observed; without them it could drop or merge the work being timed.
    benchmark::DoNotOptimize(s.pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fill);

void BM_Fill_SDL(benchmark::State& state) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 16, SDL_PIXELFORMAT_RGB565);
  // Mapped before the loop, so only the fill is timed, whereas BM_Fill hands over its three
  // components at each call.
  const Uint32 colour = SDL_MapRGB(s->format, 100, 100, 255);
  for (auto _ : state) {
    SDL_FillRect(s, nullptr, colour);
    benchmark::DoNotOptimize(s->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(s);
}
BENCHMARK(BM_Fill_SDL);

void BM_Fill_Memset(benchmark::State& state) {
  std::vector<uint16_t> store(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    // memset repeats a single byte and so stores 0x6363, not a real sky colour; what matches the
    // other fills is the 153,600 bytes written.
    std::memset(store.data(), 0x63, store.size() * sizeof(uint16_t));
    benchmark::DoNotOptimize(store.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fill_Memset);

void BM_BlitRectKeyed(benchmark::State& state) {
  Surface sprite(kSpriteWidth, kSpriteHeight);
  for (int32_t y = 0; y < kSpriteHeight; ++y) {
    for (int32_t x = 0; x < kSpriteWidth; ++x)
      sprite.pixels[y * kSpriteWidth + x] = SpritePixel(x, y);
  }
  sprite.SetColorKey(kKey);
  Surface screen(kScreenWidth, kScreenHeight);
  screen.Fill(100, 100, 255);
  for (auto _ : state) {
    // The sprite lies wholly inside the screen, and drawing it again over itself leaves the same
    // picture, so each pass does equal work.
    BlitRect(sprite, screen, 0, 0, kSpriteWidth, kSpriteHeight, 60, 130);
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlitRectKeyed);

void BM_BlitRectKeyed_SDL(benchmark::State& state) {
  SDL_Surface* sprite =
      SDL_CreateRGBSurfaceWithFormat(0, kSpriteWidth, kSpriteHeight, 16, SDL_PIXELFORMAT_RGB565);
  for (int32_t y = 0; y < kSpriteHeight; ++y) {
    // Rows are found by the pitch in bytes, because SDL may pad them: 35 pixels take 70 bytes, and
    // stepping by width alone could slant the picture.
    auto* row =
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(sprite->pixels) + y * sprite->pitch);
    for (int32_t x = 0; x < kSpriteWidth; ++x) row[x] = SpritePixel(x, y);
  }
  SDL_SetColorKey(sprite, SDL_TRUE, kKey);
  SDL_Surface* screen =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 16, SDL_PIXELFORMAT_RGB565);
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 100, 100, 255));
  for (auto _ : state) {
    // Built anew in each pass because SDL_BlitSurface writes the clipped rectangle back into it.
    SDL_Rect at{60, 130, kSpriteWidth, kSpriteHeight};
    SDL_BlitSurface(sprite, nullptr, screen, &at);
    benchmark::DoNotOptimize(screen->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(screen);
  SDL_FreeSurface(sprite);
}
BENCHMARK(BM_BlitRectKeyed_SDL);

void BM_BlitRect_Memcpy(benchmark::State& state) {
  std::vector<uint16_t> sprite(kSpriteWidth * kSpriteHeight, 0x1234);
  std::vector<uint16_t> screen(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    for (int32_t y = 0; y < kSpriteHeight; ++y) {
      // 50 rows of 70 bytes, 3,500 in all, with no key test: pixels that a keyed blit would skip
      // are copied too.
      std::memcpy(&screen[(130 + y) * kScreenWidth + 60], &sprite[y * kSpriteWidth],
                  kSpriteWidth * sizeof(uint16_t));
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlitRect_Memcpy);

void BM_DrawTextVertical(benchmark::State& state) {
  // Glyph-like cells: a ring of ink in each 16 x 16 cell on a black (key) background.
  Surface font(256, 256);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t cx = x % 16, cy = y % 16;
      // The ring is three pixels thick: columns 3 to 12 and rows 2 to 13, less a hole at columns 6
      // to 9 and rows 5 to 10, which leaves 96 inked pixels of 256.
      const bool ink =
          cx >= 3 && cx <= 12 && cy >= 2 && cy <= 13 && !(cx > 5 && cx < 10 && cy > 4 && cy < 11);
      font.pixels[y * 256 + x] = ink ? 0xFFFF : 0x0000;
    }
  }
  font.SetColorKey(0x0000);
  // Turned once, before the loop, so the timing covers the drawing alone.
  font.RotateClockwise();
  Surface screen(kScreenWidth, kScreenHeight);
  screen.Fill(100, 100, 255);
  for (auto _ : state) {
    DrawText(screen, font, "Distance: 1234", 5, 10, true);
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTextVertical);

// A wall texture of scattered values and a sky-blue screen, for the strip benchmarks.
struct StripImages {
  Surface grass{240, 40};
  Surface screen{kScreenWidth, kScreenHeight};
  StripImages() {
    // The product wraps at 32 bits and its upper half becomes the pixel, so neighbours differ
    // widely: i = 1 gives 0x9E37 and i = 2 gives 0x3C6E.
    for (int32_t i = 0; i < 240 * 40; ++i)
      grass.pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    screen.Fill(100, 100, 255);
  }
};

void BM_DrawSkewedStrip(benchmark::State& state) {
  StripImages images;
  Surface& grass = images.grass;
  Surface& screen = images.screen;
  for (auto _ : state) {
    DrawSkewedStrip(grass, screen, 20, 10, 100, 20, -100, 140, 57, 62);
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSkewedStrip);

// A band of both walls, as the scene draws it: floor and ceiling in one call, to be set beside
// twice BM_DrawSkewedStrip.
void BM_DrawSkewedStrips(benchmark::State& state) {
  StripImages images;
  Surface& grass = images.grass;
  Surface& screen = images.screen;
  for (auto _ : state) {
    // The first triple repeats the wall of BM_DrawSkewedStrip; the second has other edges, so
    // twice that benchmark is a near comparison, not an exact one.
    DrawSkewedStrips(grass, screen, 20, 10, 100, 20, 140, {-100, 57, 62}, {0, 190, 184});
    benchmark::DoNotOptimize(screen.pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSkewedStrips);

void BM_DrawSkewedStrip_Memcpy(benchmark::State& state) {
  std::vector<uint16_t> grass(240 * 40, 0x1234);
  std::vector<uint16_t> screen(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    for (int32_t d = 19; d >= 0; --d) {
      // 20 rows of 60 pixels, 2,400 bytes in all. Each row starts at screen column 0, so there is
      // no skew to work out.
      std::memcpy(&screen[(140 + d) * kScreenWidth], &grass[(10 + d) * 240 + 60],
                  60 * sizeof(uint16_t));
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSkewedStrip_Memcpy);

}  // namespace
