// The cost of a whole frame: scene, label and Present while playing, and the menu frame while
// stopped, beside a floor of the least any frame must do (a 240 x 320 sky fill and the
// 153,600-byte copy to the frame buffer), all through the real game, display and emulated GAPI.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "game/heli_game.h"
#include "gfx/surface.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

// A host that shows nothing: the frame ends at GXEndDraw, as on the device.
class NullDriver : public platform::Driver {
 public:
  uint32_t Ticks() override { return tick; }
  void Poll() override {}
  void PresentFrame(const uint16_t* pixels, int width, int height) override {
    benchmark::DoNotOptimize(pixels);
    (void)width;
    (void)height;
  }
  void Raise() override {}
  uint32_t tick = 0;
};

// Synthetic pictures with the shipped ones' layouts, for a tree without them.
void GiveSyntheticImages(HeliGame& game) {
  auto make = [](int32_t w, int32_t h, uint16_t seed) {
    auto image = std::make_unique<Surface>(w, h);
    for (int32_t i = 0; i < w * h; ++i) image->pixels[i] = static_cast<uint16_t>(i * seed + 1);
    return image;
  };
  game.heliImage = make(28, 48, 7);
  game.heliImage->SetColorKey(0xF81F);
  game.fontImage = make(256, 256, 13);
  game.fontImage->SetColorKey(0);
  game.fontImage->RotateClockwise();
  game.grassImage = make(100, 340, 3);
  game.explosionImage = make(213, 150, 5);
  game.explosionImage->SetColorKey(0);
}

// One started game for every benchmark: window, display, pictures. The log goes to a private
// folder so that the run leaves nothing behind in the working folder.
struct Rig {
  NullDriver driver;
  std::unique_ptr<HeliGame> game;
  fs::path folder;

  Rig() {
    std::string pattern = (fs::temp_directory_path() / "tanvek-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      folder = pattern;
      fs::current_path(folder);
      setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    platform::ResetCore();
    platform::SetDriver(&driver);
    const bool shipped = fs::exists(fs::path(TANVEK_ASSETS_DIR) / "heli.bmp");
    if (shipped) platform::SetModulePathForTests(std::string(TANVEK_ASSETS_DIR) + "/tanvek");
    game = std::make_unique<HeliGame>();
    if (!game->Init(nullptr, SW_SHOW) || !shipped) {
      GiveSyntheticImages(*game);
      std::fprintf(stderr, "bench_frame: synthetic pictures\n");
    } else {
      std::fprintf(stderr, "bench_frame: pictures from %s\n", TANVEK_ASSETS_DIR);
    }
    // A varied cave, as a game has it after the first segments scrolled past.
    for (int a = 0; a < 18; ++a) game->walls[a] = {40 + (a * 7) % 10, 200 - (a * 3) % 19};
  }
  ~Rig() {
    game.reset();
    platform::SetDriver(nullptr);
    if (!folder.empty()) fs::remove_all(folder);
  }
  Surface& backBuffer() { return *game->display->backBuffer; }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_Floor_FillAndCopy(benchmark::State& state) {
  Surface target(240, 320);
  std::vector<uint16_t> frameBuffer(240 * 320);
  for (auto _ : state) {
    target.Fill(100, 100, 255);
    std::memcpy(frameBuffer.data(), target.pixels, 240 * 320 * sizeof(uint16_t));
    benchmark::DoNotOptimize(frameBuffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor_FillAndCopy);

// The playing frame without its step (which would end the run): scene, label, Present.
void BM_PlayingFrame(benchmark::State& state) {
  Rig& rig = TheRig();
  HeliGame& game = *rig.game;
  game.NewGame();
  for (int a = 0; a < 18; ++a) game.walls[a] = {40 + (a * 7) % 10, 200 - (a * 3) % 19};
  int32_t frame = 0;
  for (auto _ : state) {
    // Every scroll position and band in turn, the block always in view.
    game.distance = frame % 6800;
    game.obstacleDistance = game.distance + 150;
    ++frame;
    if (!game.display->BeginDraw()) state.SkipWithError("BeginDraw failed");
    game.RenderScene(rig.backBuffer());
    game.DrawDistanceLabel(rig.backBuffer());
    game.display->Present();
  }
}
BENCHMARK(BM_PlayingFrame);

// The stopped frame after the explosion: scene, menu, label, Present.
void BM_MenuFrame(benchmark::State& state) {
  Rig& rig = TheRig();
  HeliGame& game = *rig.game;
  game.NewGame();
  game.gameOver = true;
  game.explosionFrame = 15;
  game.distance = 1234;
  for (auto _ : state) {
    if (!game.display->BeginDraw()) state.SkipWithError("BeginDraw failed");
    game.MenuFrame();
  }
}
BENCHMARK(BM_MenuFrame);

// Present alone: the back-buffer copy plus what the emulated GAPI does at GXEndDraw (it copies
// the frame buffer once more for the host); the device's GXEndDraw has no such copy.
void BM_PresentOnly(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    if (!rig.game->display->BeginDraw()) state.SkipWithError("BeginDraw failed");
    rig.game->display->Present();
  }
}
BENCHMARK(BM_PresentOnly);

}  // namespace
