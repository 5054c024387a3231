// The process entry point: one game object, started, run and destroyed here.
#include "game/heli_game.h"
#include "platform/wince.h"

namespace {

// What a start that could not load the game's pictures returns.
constexpr int kExitStartFailed = 1;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand) {
  (void)previousInstance;
  (void)commandLine;
  HeliGame game;
  if (game.Init(instance, showCommand)) {
    game.Run();
    return 0;
  }
  // Departure: the original returned 0 on every path; a start whose OnInit failed (a picture
  // missing or unusable, the window made by then) returns 1, so that a shell, a menu or a test
  // can tell it from a game played. A second start, which finds the running game and brings it
  // forward before any window of its own exists, still returns 0.
  return game.window != nullptr ? kExitStartFailed : 0;
}
