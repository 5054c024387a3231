// The process entry point: one game object, started, run and destroyed here.
#include "game/heli_game.h"
#include "platform/wince.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand) {
  (void)previousInstance;
  (void)commandLine;
  HeliGame game;
  if (game.Init(instance, showCommand)) {
    game.Run();
  }
  return 0;
}
