// Scene, menu and label rendering into a 240 x 320 target, with synthetic pictures whose pixels
// say where they came from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_test {
namespace {

class RenderTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game = RulesGame();
    target.Fill(0xDE, 0xAD, 0x00);  // anything but the sky
  }
  // The start-up state: stopped, nothing where the helicopter would be.
  void Stopped() {
    game->gameOver = true;
    game->explosionFrame = 16;
  }

  std::unique_ptr<HeliGame> game;
  Surface target{240, 320};
};

// Text drawn vertically at (x, y): each character's cell shows its glyph in its upper half (the
// next cell covers the lower half). Spaces are transparent and are not looked at.
void ExpectVerticalText(const Surface& s, int32_t x, int32_t y, const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == ' ') continue;
    for (int32_t row = 0; row < 8; ++row) {
      EXPECT_EQ(Pixel(s, x, y + 8 * static_cast<int32_t>(k) + row), GlyphColour(text[k]))
          << "character " << k << " of \"" << text << "\" row " << row;
      EXPECT_EQ(Pixel(s, x + 15, y + 8 * static_cast<int32_t>(k) + row), GlyphColour(text[k]));
    }
  }
}

bool InBox(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

TEST_F(RenderTest, StartUpFrame) {
  Stopped();
  game->RenderScene(target);
  game->DrawMenuOverlay(target);
  game->DrawDistanceLabel(target);

  ExpectVerticalText(target, 220, 100, "Distance: 0");
  ExpectVerticalText(target, 145, 135, "New Game");
  ExpectVerticalText(target, 75, 150, "Quit");
  for (int32_t y = 0; y < 320; ++y) {
    for (int32_t x = 0; x < 240; ++x) {
      if (InBox(x, y, 220, 100, 235, 100 + 8 * 10 + 15) || InBox(x, y, 145, 135, 160, 206) ||
          InBox(x, y, 75, 150, 90, 189)) {
        continue;  // text, checked above
      }
      uint16_t expected = kSky;  // no helicopter, no explosion, no block
      if (x < 40) {
        expected = GrassAt(x + 60, y);  // floor strip: 100 columns ending at the edge 40
      } else if (x >= 200) {
        expected = GrassAt(x - 200, y);  // ceiling strip: 100 columns from the edge 200
      } else if (InBox(x, y, 70, 110, 100, 220) || InBox(x, y, 140, 110, 170, 220)) {
        expected = kGrey;
      }
      ASSERT_EQ(Pixel(target, x, y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(game->explosionFrame, 16);
  EXPECT_EQ(driver.reads, 0);
}

TEST_F(RenderTest, WallBandsFollowTheCave) {
  // Segment a at distance D uses band ((D div 20 + a) * 20) mod 340, drawn from row 20a - D mod
  // 20: screen row y always shows texture row (D + y) mod 340.
  for (int32_t distance : {0, 7, 19, 20, 333, 340, 347, 6813}) {
    SCOPED_TRACE(distance);
    Stopped();
    game->distance = distance;
    game->obstacleDistance = distance + 1000;
    game->RenderScene(target);
    for (int32_t y = 0; y < 320; ++y) {
      const int32_t row = (distance + y) % 340;
      ASSERT_EQ(Pixel(target, 0, y), GrassAt(60, row)) << y;
      ASSERT_EQ(Pixel(target, 39, y), GrassAt(99, row)) << y;
      ASSERT_EQ(Pixel(target, 40, y), kSky) << y;
      ASSERT_EQ(Pixel(target, 199, y), kSky) << y;
      ASSERT_EQ(Pixel(target, 200, y), GrassAt(0, row)) << y;
      ASSERT_EQ(Pixel(target, 239, y), GrassAt(39, row)) << y;
    }
  }
}

TEST_F(RenderTest, WallEdgesRunFromEachSegmentToTheNext) {
  Stopped();
  for (int a = 0; a < 18; ++a) game->walls[a] = {40 + (a * 7) % 10, 200 - (a * 3) % 19};
  game->RenderScene(target);
  // The strip's start column for row r of a segment, as the strips compute it.
  auto edge = [](int32_t from, int32_t to, int32_t r) {
    return static_cast<int32_t>(static_cast<float>(r) / 20.0f * static_cast<float>(to - from) +
                                static_cast<float>(from));
  };
  for (int a = 0; a < 16; ++a) {
    SCOPED_TRACE(a);
    for (int32_t r : {0, 9, 19}) {
      const int32_t y = 20 * a + r;
      const int32_t floorEdge = edge(game->walls[a].floor, game->walls[a + 1].floor, r);
      const int32_t ceilingEdge = edge(game->walls[a].ceiling, game->walls[a + 1].ceiling, r);
      EXPECT_EQ(Pixel(target, floorEdge - 1, y), GrassAt(99, y));
      EXPECT_EQ(Pixel(target, floorEdge, y), kSky);
      EXPECT_EQ(Pixel(target, ceilingEdge - 1, y), kSky);
      EXPECT_EQ(Pixel(target, ceilingEdge, y), GrassAt(0, y));
    }
  }
}

TEST_F(RenderTest, ObstacleVisibility) {
  struct Case {
    int32_t d;
    int32_t firstRow;  // rows drawn, or -1 for none
    int32_t lastRow;
  };
  const Case cases[] = {{320, -1, -1}, {319, 319, 319}, {100, 100, 120},
                        {0, 0, 20},    {-19, 0, 1},     {-20, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Stopped();
    game->distance = 500;
    game->obstacleDistance = 500 + c.d;
    game->obstacleAltitude = 100;
    game->RenderScene(target);
    for (int32_t y = 0; y < 320; ++y) {
      const bool drawn = y >= c.firstRow && y <= c.lastRow;
      // 51 columns, both corners included.
      ASSERT_EQ(Pixel(target, 100, y), drawn ? kBlock : kSky) << y;
      ASSERT_EQ(Pixel(target, 150, y), drawn ? kBlock : kSky) << y;
      ASSERT_EQ(Pixel(target, 99, y), kSky) << y;
      ASSERT_EQ(Pixel(target, 151, y), kSky) << y;
    }
  }
}

TEST_F(RenderTest, ObstacleIsDrawnOverTheWalls) {
  Stopped();
  game->obstacleDistance = 50;
  game->obstacleAltitude = 20;
  game->RenderScene(target);
  EXPECT_EQ(Pixel(target, 20, 50), kBlock);
  EXPECT_EQ(Pixel(target, 19, 50), GrassAt(79, 50));
}

TEST_F(RenderTest, HelicopterWhilePlaying) {
  game->altitude = 120;
  game->RenderScene(target);
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 100; x < 160; ++x) {
      const bool inside = x >= 120 && x < 120 + kHeliWidth && y < kHeliHeight;
      const bool key = x == 120 && y == 0;  // the key-coloured pixel lets the sky through
      ASSERT_EQ(Pixel(target, x, y), inside && !key ? kHeliColour : kSky) << x << "," << y;
    }
  }
  EXPECT_EQ(driver.reads, 0);
}

TEST_F(RenderTest, ExplosionFrames) {
  struct Case {
    int32_t frame;
    int32_t sx;
    int32_t sy;
  };
  const Case cases[] = {{0, 0, 0},   {1, 35, 0}, {2, 71, 0},    {3, 106, 0},  {4, 142, 0},
                        {5, 177, 0}, {6, 0, 50}, {11, 177, 50}, {12, 0, 100}, {14, 71, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    game->gameOver = true;
    game->altitude = 110;
    game->explosionFrame = c.frame;
    lastExplosionTick = 5000;
    driver.SetTick(5030);  // not yet time to advance
    game->RenderScene(target);
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 100; x < 160; ++x) {
        const bool inside = x >= 110 && x < 145 && y < 50;
        ASSERT_EQ(Pixel(target, x, y), inside ? ExplosionAt(c.sx + x - 110, c.sy + y) : kSky)
            << x << "," << y;
      }
    }
    EXPECT_EQ(game->explosionFrame, c.frame);
    EXPECT_EQ(lastExplosionTick, 5000u);
  }
}

TEST_F(RenderTest, EndedExplosionDrawsNothingAndReadsNoTick) {
  for (int32_t frame : {15, 16}) {
    SCOPED_TRACE(frame);
    game->gameOver = true;
    game->explosionFrame = frame;
    driver.SetTick(100000);
    driver.reads = 0;
    game->RenderScene(target);
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 100; x < 160; ++x) ASSERT_EQ(Pixel(target, x, y), kSky) << x << "," << y;
    EXPECT_EQ(driver.reads, 0);
    EXPECT_EQ(game->explosionFrame, frame);
    EXPECT_EQ(lastExplosionTick, 0u);
  }
}

TEST_F(RenderTest, ExplosionAdvancesAfterMoreThan30Milliseconds) {
  struct Case {
    uint32_t last;
    uint32_t now;
    bool advances;
  };
  // The time since the last advance is the wrapping difference of the two ticks.
  const Case cases[] = {
      {5000, 5030, false},
      {5000, 5031, true},
      {0, 30, false},
      {0, 31, true},
      {0xFFFFFFF0u, 5, false},  // 21 ms on, across the wrap
      {0xFFFFFFF0u, 14, false},
      {0xFFFFFFF0u, 15, true},
      {0xFFFFFFF0u, 0xFFFFFFF5u, false},  // only 5 ms on, though past the last tick plus 30
      {0xFFFFFFE1u, 0xFFFFFFFFu, false},  // 30 ms on, the last tick before the wrap
      {0xFFFFFFE1u, 0, true},             // 31 ms on
      {0xFFFFFFE0u, 0xFFFFFFFFu, true},
      {0xFFFFFFFFu, 30, true},
      {0xFFFFFFFFu, 29, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " -> " << c.now);
    game->gameOver = true;
    game->explosionFrame = 3;
    lastExplosionTick = c.last;
    driver.SetTick(c.now);
    driver.advancePerRead = 1;  // the second reading differs from the first
    driver.reads = 0;
    game->RenderScene(target);
    EXPECT_EQ(game->explosionFrame, c.advances ? 4 : 3);
    EXPECT_EQ(driver.reads, c.advances ? 2 : 1);
    EXPECT_EQ(lastExplosionTick, c.advances ? c.now + 1 : c.last);     // the second reading
    EXPECT_EQ(Pixel(target, game->altitude, 0), ExplosionAt(106, 0));  // frame 3 was drawn
  }
}

// A whole explosion from picture 0, one scene a millisecond: the first advance comes more than
// 30 ms after the last one (of this explosion or an earlier one), and each picture then stays
// 31 ms, wherever the 32-bit tick count wraps; after picture 14 the animation has ended.
TEST_F(RenderTest, ExplosionKeepsItsPaceAcrossTheTickWrap) {
  struct Case {
    uint32_t lastAdvance;
    uint32_t firstScene;
    uint32_t firstAdvance;
  };
  const Case cases[] = {
      {5000, 5001, 5031},             // far from the wrap
      {0xFFFFFFE1u, 0xFFFFFFE2u, 0},  // the next advance falls on tick 0
      {0xFFFFFFE5u, 0xFFFFFFE6u, 4},  // in the last 30 ms before the wrap
      {0xFFFFFFF0u, 0xFFFFFFF1u, 15},
      {0xFFFFFFFFu, 0, 30},
      {0xFFFFFF00u, 0xFFFFFF01u, 0xFFFFFF1Fu},  // eight advances before the wrap, seven after
      {0xFFFFF000u, 100, 100},  // an earlier explosion ended before the wrap, this one after it
      {0xFFFFFFF0u, 5, 15},     // the same, 21 ms after its last advance
      {0, 0xFFFFEC78u, 0xFFFFEC78u},  // the first explosion of a process started near the wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "last advance at " << c.lastAdvance << ", first scene at " << c.firstScene);
    game->gameOver = true;
    game->explosionFrame = 0;
    lastExplosionTick = c.lastAdvance;
    std::vector<uint32_t> advancedAt;
    // 15 advances at most 31 ms apart, and some scenes more after the end.
    uint32_t tick = c.firstScene;
    for (int32_t pass = 0; pass < 15 * 31 + 100; ++pass, ++tick) {
      driver.SetTick(tick);
      const int32_t before = game->explosionFrame;
      game->RenderScene(target);
      if (game->explosionFrame != before) advancedAt.push_back(tick);
    }
    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < 15; ++k) expected.push_back(c.firstAdvance + 31 * k);
    EXPECT_EQ(advancedAt, expected);
    EXPECT_EQ(game->explosionFrame, 15);
  }
}

TEST_F(RenderTest, FirstSceneAfterACollisionDrawsFrameZeroAndMovesOn) {
  game->altitude = 40;
  lastStepTick = 1000;
  game->Step(1007);
  ASSERT_TRUE(game->gameOver);
  driver.SetTick(1007);
  game->RenderScene(target);  // lastExplosionTick is still 0, far back
  EXPECT_EQ(game->explosionFrame, 1);
  EXPECT_EQ(lastExplosionTick, 1007u);
  EXPECT_EQ(Pixel(target, 39 + 10, 20), ExplosionAt(10, 20));
  EXPECT_EQ(Pixel(target, 39, 0), GrassAt(99, 1));  // the floor strip is drawn over it
}

TEST_F(RenderTest, DistanceLabel) {
  struct Case {
    int32_t distance;
    const char* text;
  };
  const Case cases[] = {{0, "Distance: 0"},
                        {19, "Distance: 0"},
                        {20, "Distance: 1"},
                        {12345, "Distance: 617"},
                        {-39, "Distance: -1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Surface before(240, 320);
    before.Fill(0, 0, 0);
    target.Fill(0, 0, 0);
    game->distance = c.distance;
    game->DrawDistanceLabel(target);
    ExpectVerticalText(target, 220, 100, c.text);
    // Nothing outside the text's cells.
    const int32_t lastRow = 100 + 8 * static_cast<int32_t>(std::strlen(c.text) - 1) + 15;
    for (int32_t y = 0; y < 320; ++y) {
      for (int32_t x = 0; x < 240; ++x) {
        if (!InBox(x, y, 220, 100, 235, lastRow)) {
          ASSERT_EQ(Pixel(target, x, y), 0) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace game_test
