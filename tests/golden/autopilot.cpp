// Flies the long golden run and records it: the real game in the headless driver, with a pilot
// that reads the cave and the next block from the game's own state before each poll and holds
// or lifts the stylus so as to stay clear of both. Past the distance asked for it lets go, the
// helicopter sinks into the floor, and once the explosion is over it presses "Quit".
//
//   golden_autopilot DISTANCE RECORDING
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/heli_game.h"
#include "platform/headless/headless_driver.h"
#include "platform/input.h"
#include "platform/recorder.h"
#include "platform/testing.h"

namespace {

// Where the helicopter's lower edge (its altitude) may go: the floor's edge never rises past 49
// and the ceiling's never falls below 182, less the helicopter's 27 pixels, with a margin.
constexpr int32_t kLowest = 54;
constexpr int32_t kHighest = 150;
constexpr int32_t kMargin = 3;
constexpr int32_t kBlockSize = 50;
// A block is steered round from this far ahead, in steps.
constexpr int32_t kLookAhead = 270;

class Pilot : public platform::HeadlessDriver {
 public:
  Pilot(int32_t distance) : goal_(distance) {}
  HeliGame* game = nullptr;

  void Poll() override {
    Decide();
    HeadlessDriver::Poll();
  }

 private:
  void Press(int32_t x, int32_t y) {
    Feed({.kind = platform::HostInput::Kind::StylusDown, .x = x, .y = y});
  }
  void Lift(int32_t x, int32_t y) {
    Feed({.kind = platform::HostInput::Kind::StylusUp, .x = x, .y = y});
  }

  void Decide() {
    if (game == nullptr || game->heliImage == nullptr) return;
    const uint32_t now = Tick();
    switch (phase_) {
      case Phase::Menu:
        if (now >= 300) {
          Press(155, 165);  // "New Game", and climb
          phase_ = Phase::Flying;
        }
        return;
      case Phase::Flying:
        Fly();
        return;
      case Phase::Falling:
        if (game->gameOver && game->explosionFrame >= 15) {
          if (fallenAt_ == 0) fallenAt_ = now;
          if (now - fallenAt_ >= 500) {
            Press(85, 165);  // "Quit"
            phase_ = Phase::Quitting;
            fallenAt_ = now;
          }
        }
        return;
      case Phase::Quitting:
        if (now - fallenAt_ >= 20 && platform::StylusHeld()) Lift(85, 165);
        return;
    }
  }

  void Fly() {
    if (game->gameOver) {
      std::fprintf(stderr, "golden_autopilot: crashed at distance %d\n", game->distance / 20);
      std::exit(1);
    }
    const bool holding = game->stylusDown;
    if (game->distance / 20 > goal_) {
      if (holding) Lift(120, 160);
      phase_ = Phase::Falling;
      return;
    }
    int32_t low = kLowest;
    int32_t high = kHighest;
    const int32_t ahead = game->obstacleDistance - game->distance;
    if (ahead < kLookAhead) {
      // Pass under the block or over it, whichever leaves more room.
      const int32_t o = game->obstacleAltitude;
      const int32_t width = game->heliImage->width;
      const int32_t under = o - width - kMargin;
      const int32_t over = o + kBlockSize + kMargin;
      if (under - kLowest >= kHighest - over) {
        high = under;
      } else {
        low = over;
      }
    }
    const int32_t a = game->altitude;
    if (!holding && a <= low) Press(120, 160);
    if (holding && a >= high) Lift(120, 160);
  }

  enum class Phase { Menu, Flying, Falling, Quitting };
  Phase phase_ = Phase::Menu;
  int32_t goal_;
  uint32_t fallenAt_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: golden_autopilot DISTANCE RECORDING\n");
    return 2;
  }
  // The pictures beside the game's executable.
  platform::SetModulePathForTests(TANVEK_EXE);
  Pilot pilot(std::atoi(argv[1]));
  platform::RecordingDriver recorder(pilot);
  std::string error;
  if (!recorder.Open(argv[2], error)) {
    std::fprintf(stderr, "golden_autopilot: %s\n", error.c_str());
    return 2;
  }
  platform::SetDriver(&recorder);
  {
    // As WinMain does it, with the game in reach of the pilot.
    HeliGame game;
    pilot.game = &game;
    if (game.Init(platform::ProcessInstance(), SW_SHOW)) game.Run();
    pilot.game = nullptr;
  }
  platform::SetDriver(nullptr);
  if (!recorder.Close(error)) {
    std::fprintf(stderr, "golden_autopilot: %s\n", error.c_str());
    return 2;
  }
  return 0;
}
