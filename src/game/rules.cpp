// The game's state and rules: a new game, the simulation step and the collision test.
#include "game/heli_game.h"
#include "game/wrap.h"
#include "platform/crt.h"

uint32_t lastStepTick = 0;

HeliGame::HeliGame() {
  // Only the cave and the obstacle are set here; everything else gets its first value from
  // NewGame, which OnInit calls before anything reads it.
  for (WallSegment& wall : walls) {
    wall.floor = 0;
    wall.ceiling = 0;
  }
  obstacleDistance = 0;
  obstacleAltitude = 0;
}

// Departure: the original never released its four images; here they go with the object, at
// the end of WinMain just before the process ends, which changes nothing visible and keeps leak
// checkers quiet.
HeliGame::~HeliGame() = default;

void HeliGame::NewGame() {
  gameOver = false;
  stylusDown = false;
  explosionFrame = 0;
  for (WallSegment& wall : walls) {
    wall.floor = 40;
    wall.ceiling = 200;
  }
  distance = 0;
  obstacleDistance = 320;
  obstacleAltitude = 100;
  altitude = 110;
}

void HeliGame::Step(uint32_t tick) {
  // A step needs more than 6 ms since the last one, measured across the 32-bit wrap.
  if (static_cast<uint32_t>(tick - lastStepTick) <= 6) {
    return;
  }
  if (stylusDown) {
    altitude += 1;
  } else {
    altitude -= 1;
  }
  distance = Wrap32(int64_t{distance} + 1);
  if (distance % 20 == 0) {
    for (int k = 0; k <= 16; ++k) {
      walls[k] = walls[k + 1];
    }
    const int32_t r1 = crt::rand() % 10;
    const int32_t r2 = crt::rand() % 10;
    walls[17].floor = 40 + r1;
    walls[17].ceiling = 200 - r2 - r1;
  }
  lastStepTick = tick;
  if (Wrap32(int64_t{obstacleDistance} - distance) < 0) {
    obstacleDistance = Wrap32(int64_t{distance} + 320);
    obstacleAltitude = crt::rand() % 90 + walls[17].floor + 10;
  }
  if (Collides()) {
    gameOver = true;
  }
}

bool HeliGame::Collides() {
  const int32_t a = altitude;
  const int32_t t = altitude + heliImage->width;
  if (walls[0].floor > a || walls[1].floor > a || walls[2].floor > a) {
    return true;
  }
  if (walls[0].ceiling < t || walls[1].ceiling < t || walls[2].ceiling < t) {
    return true;
  }
  const int32_t d = Wrap32(int64_t{obstacleDistance} - distance);
  if (d >= 50 || d <= -20) {
    return false;
  }
  const int32_t o = obstacleAltitude;
  return (o < a && a < o + 50) || (o < t && t < o + 50);
}
