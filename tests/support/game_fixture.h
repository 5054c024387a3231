// What the game tests share: a fresh "process" per test (private working folder for log.txt,
// private XDG_RUNTIME_DIR, reset platform core, a headless driver whose clock the test sets),
// small synthetic pictures whose pixels tell where they came from, and a bitmap file writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/heli_game.h"
#include "gfx/surface.h"
#include "log/log.h"
#include "platform/headless/headless_driver.h"
#include "platform/testing.h"
#include "platform/wince.h"
#include "sandbox.h"

namespace game_test {

namespace fs = std::filesystem;
using test_support::kNormalLog;
using test_support::kNormalStart;
using test_support::ReadFile;

constexpr uint16_t kSky = 0x633F;
constexpr uint16_t kBlock = 0x67EC;
constexpr uint16_t kGrey = 0x8410;
constexpr uint16_t kHeliColour = 0xE000;
constexpr uint16_t kMagenta = 0xF81F;
constexpr int32_t kHeliWidth = 20;
constexpr int32_t kHeliHeight = 30;

// Wall texture pixel at column c, row r: 1 to 34000, distinct for every pixel used.
inline uint16_t GrassAt(int32_t c, int32_t r) { return static_cast<uint16_t>(1 + r * 100 + c); }
// Explosion sheet pixel: never black, so every pixel of a frame is copied.
inline uint16_t ExplosionAt(int32_t c, int32_t r) { return static_cast<uint16_t>(1 + r * 213 + c); }
// Every pixel of the glyph cell for a character code; the space cell is black (transparent).
inline uint16_t GlyphColour(char code) { return static_cast<uint16_t>(0xF000 + (code - 32)); }

inline std::unique_ptr<Surface> MakeGrass(int32_t w = 100, int32_t h = 340) {
  auto image = std::make_unique<Surface>(w, h);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) image->pixels[r * w + c] = GrassAt(c, r);
  return image;
}

inline std::unique_ptr<Surface> MakeExplosion(int32_t w = 213, int32_t h = 150) {
  auto image = std::make_unique<Surface>(w, h);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) image->pixels[r * w + c] = ExplosionAt(c, r);
  return image;
}

// One colour, with its top-left pixel in the key colour (left out when drawn).
inline std::unique_ptr<Surface> MakeHeli(int32_t w = kHeliWidth, int32_t h = kHeliHeight) {
  auto image = std::make_unique<Surface>(w, h);
  for (int32_t i = 0; i < w * h; ++i) image->pixels[i] = kHeliColour;
  image->pixels[0] = kMagenta;
  return image;
}

// The glyph sheet as stored: cell n (column n mod 16, row n div 16) filled with the colour of
// code n + 32, the space cell black.
inline std::unique_ptr<Surface> MakeFont() {
  auto image = std::make_unique<Surface>(256, 256);
  for (int32_t y = 0; y < 256; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t n = (y / 16) * 16 + x / 16;
      image->pixels[y * 256 + x] = n == 0 ? 0 : GlyphColour(static_cast<char>(n + 32));
    }
  }
  return image;
}

// The four synthetic pictures, keyed and turned as OnInit leaves them.
inline void GiveImages(HeliGame& game) {
  game.heliImage = MakeHeli();
  game.heliImage->SetColorKey(kMagenta);
  game.fontImage = MakeFont();
  game.fontImage->SetColorKey(0);
  game.fontImage->RotateClockwise();
  game.grassImage = MakeGrass();
  game.explosionImage = MakeExplosion();
  game.explosionImage->SetColorKey(0);
}

inline uint16_t Pixel(const Surface& s, int32_t x, int32_t y) { return s.pixels[y * s.width + x]; }

// A Windows bitmap file (24 bits, bottom-up) that decodes to exactly these RGB565 pixels.
inline void WriteBitmap(const fs::path& path, const Surface& image) {
  const int32_t w = image.width;
  const int32_t h = image.height;
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t dataSize = rowBytes * static_cast<uint32_t>(h);
  std::vector<uint8_t> file(54 + dataSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    file[at] = v & 0xFF;
    file[at + 1] = (v >> 8) & 0xFF;
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* row = file.data() + 54 + static_cast<size_t>(h - 1 - r) * rowBytes;
    for (int32_t c = 0; c < w; ++c) {
      const uint16_t v = image.pixels[r * w + c];
      row[c * 3 + 0] = static_cast<uint8_t>((v & 0x1F) << 3);
      row[c * 3 + 1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
      row[c * 3 + 2] = static_cast<uint8_t>((v >> 11) << 3);
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The four synthetic pictures as files, unturned and unkeyed, as they lie beside the program.
inline void WritePictures(const fs::path& dir) {
  WriteBitmap(dir / "heli.bmp", *MakeHeli());
  WriteBitmap(dir / "font.bmp", *MakeFont());
  WriteBitmap(dir / "grass.bmp", *MakeGrass());
  WriteBitmap(dir / "explosion.bmp", *MakeExplosion());
}

// The headless driver with a clock the test sets; counts the readings of GetTickCount and can
// move the clock on by a fixed amount after each one.
class TickDriver : public platform::HeadlessDriver {
 public:
  uint32_t Ticks() override {
    ++reads;
    const uint32_t tick = HeadlessDriver::Ticks();
    SetTick(tick + advancePerRead);
    return tick;
  }
  int reads = 0;
  uint32_t advancePerRead = 0;
};

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.ok());
    fs::create_directory(pictures());
    platform::ResetCore();
    driver.SetTimeLimit(60000);
    platform::SetDriver(&driver);
    lastStepTick = 0;
    lastExplosionTick = 0;
  }
  // The folders go (and the working folder comes back) after this, with sandbox_.
  void TearDown() override {
    CloseLog();
    platform::SetDriver(nullptr);
    platform::ResetCore();
  }

  // A game with the synthetic pictures, in a new game's state, no platform start-up.
  static std::unique_ptr<HeliGame> RulesGame(int32_t heliWidth = kHeliWidth) {
    auto game = std::make_unique<HeliGame>();
    GiveImages(*game);
    game->heliImage = MakeHeli(heliWidth);
    game->heliImage->SetColorKey(kMagenta);
    game->NewGame();
    return game;
  }

  // Point GetModuleFileNameW at a program in dir, so the game looks for its pictures there.
  static void ProgramIn(const fs::path& dir) {
    platform::SetModulePathForTests((dir / "tanvek").string());
  }

  static std::string Log() { return ReadFile("log.txt"); }

  // The first quit message in the queue, if any: true and its exit code.
  static bool TakeQuit(int& exitCode) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        exitCode = static_cast<int>(msg.wParam);
        return true;
      }
    }
    return false;
  }

  const fs::path& root() const { return sandbox_.root(); }
  fs::path pictures() const { return root() / "pictures"; }

  test_support::Sandbox sandbox_{"tanvek-game"};
  TickDriver driver;
};

}  // namespace game_test
