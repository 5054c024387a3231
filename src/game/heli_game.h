// The game: a helicopter flying through an endless scrolling cave.
#pragma once

#include <cstdint>
#include <memory>

#include "app/game_app.h"
#include "gfx/surface.h"

struct WallSegment {
  int32_t floor;    // x of the floor edge at the segment's start; rock lies below it
  int32_t ceiling;  // x of the ceiling edge at the segment's start; rock lies at it and above
};

// Tick of the last simulation step and of the last explosion advance, process-wide.
extern uint32_t lastStepTick;
extern uint32_t lastExplosionTick;

class HeliGame : public GameApp {
 public:
  HeliGame();
  ~HeliGame() override;

  // Rules.
  void NewGame();
  void Step(uint32_t tick);
  bool Collides();

  // Drawing.
  void RenderScene(Surface& target);
  void DrawMenuOverlay(Surface& target);
  void DrawDistanceLabel(Surface& target);

  // Hooks.
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnStylusUp(int32_t x, int32_t y) override;
  void OnStylusDown(int32_t x, int32_t y) override;
  void OnFrame(uint32_t tick) override;
  bool OnInit() override;

  void PlayFrame(uint32_t tick);
  void MenuFrame();

  std::unique_ptr<Surface> grassImage;
  std::unique_ptr<Surface> heliImage;
  std::unique_ptr<Surface> fontImage;
  std::unique_ptr<Surface> explosionImage;
  int32_t explosionFrame;
  int32_t altitude;
  WallSegment walls[18];
  int32_t distance;
  bool stylusDown;
  bool gameOver;
  int32_t obstacleDistance;
  int32_t obstacleAltitude;
};
