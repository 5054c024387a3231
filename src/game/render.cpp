// Drawing the game state: the scene with its explosion animation, the menu and the score.
#include <cstdio>

#include "game/heli_game.h"
#include "game/wrap.h"
#include "gfx/draw.h"
#include "gfx/text.h"
#include "platform/wince.h"

uint32_t lastExplosionTick = 0;

void HeliGame::RenderScene(Surface& target) {
  target.Fill(100, 100, 255);

  if (!gameOver) {
    Blit(*heliImage, target, altitude, 0);
  } else if (explosionFrame < 15) {
    const int32_t f = explosionFrame;
    // Double precision, multiplied in this order: the columns come out 0, 35, 71, 106, 142, 177.
    const int32_t sourceX = static_cast<int32_t>((f % 6) * (1.0 / 6.0) * 213.0);
    const int32_t sourceY = (f / 6) * 50;
    BlitRect(*explosionImage, target, sourceX, sourceY, 35, 50, altitude, 0);
    const uint32_t now = GetTickCount();
    // Departure: the original advanced when the reading exceeded lastExplosionTick + 30, the sum
    // wrapping: in the 30 ms before the 32-bit wrap every frame advanced, after an advance at
    // 0xFFFFFFE1 none ever did again, and an explosion after the wrap stayed on its first picture
    // while the count was below the last advance's; the wrapping difference keeps 31 ms a picture.
    if (static_cast<uint32_t>(now - lastExplosionTick) > 30) {
      lastExplosionTick = GetTickCount();
      explosionFrame += 1;
    }
  }

  for (int32_t a = 0; a <= 16; ++a) {
    const int32_t y = 20 * a - distance % 20;
    const int32_t band = Wrap32((int64_t{distance / 20} + a) * 20) % 340;
    // The floor's strip, then the ceiling's, in one pass over the band.
    DrawSkewedStrips(*grassImage, target, 0, band, 100, 20, y,
                     {-100, walls[a].floor, walls[a + 1].floor},
                     {0, walls[a].ceiling, walls[a + 1].ceiling});
  }

  const int32_t d = Wrap32(int64_t{obstacleDistance} - distance);
  if (Wrap32(int64_t{d} + 20) > 0 && d < 320) {
    target.FillRect(obstacleAltitude, d, obstacleAltitude + 50, d + 20, 100, 255, 100);
  }
}

void HeliGame::DrawMenuOverlay(Surface& target) {
  target.FillRect(70, 110, 100, 220, 128, 128, 128);
  target.FillRect(140, 110, 170, 220, 128, 128, 128);
  DrawText(target, *fontImage, "New Game", 145, 135, true);
  DrawText(target, *fontImage, "Quit", 75, 150, true);
}

void HeliGame::DrawDistanceLabel(Surface& target) {
  char label[100];
  // Departure: the original formatted with sprintf; snprintf with the buffer's size says the
  // same for every 32-bit value and cannot overrun.
  std::snprintf(label, sizeof label, "Distance: %d", static_cast<int>(distance / 20));
  DrawText(target, *fontImage, label, 220, 100, true);
}
