// The rules: new game, simulation step timing, cave generation, obstacle placement, collisions.
#include <gtest/gtest.h>

#include <vector>

#include "game_fixture.h"
#include "platform/crt.h"

namespace game_test {
namespace {

using RulesTest = GameTest;

// The runtime's sequence from a fresh process, drawn through crt::rand itself; the process is
// made fresh again afterwards, so the game under test starts the same sequence.
std::vector<int> RandSequence(int count) {
  platform::ResetCore();
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(crt::rand());
  platform::ResetCore();
  return values;
}

// n steps, 7 ms apart, from the tick after lastStepTick.
void StepTimes(HeliGame& game, int n) {
  for (int i = 0; i < n; ++i) game.Step(lastStepTick + 7);
}

void ExpectStraightCave(const HeliGame& game) {
  for (int k = 0; k < 18; ++k) {
    EXPECT_EQ(game.walls[k].floor, 40) << k;
    EXPECT_EQ(game.walls[k].ceiling, 200) << k;
  }
}

TEST_F(RulesTest, ConstructionAndNewGame) {
  HeliGame fresh;
  for (const WallSegment& wall : fresh.walls) {
    EXPECT_EQ(wall.floor, 0);
    EXPECT_EQ(wall.ceiling, 0);
  }
  EXPECT_EQ(fresh.obstacleDistance, 0);
  EXPECT_EQ(fresh.obstacleAltitude, 0);

  auto game = RulesGame();
  game->gameOver = true;
  game->stylusDown = true;
  game->explosionFrame = 9;
  game->distance = 555;
  game->walls[3] = {47, 185};
  lastStepTick = 1234;
  game->NewGame();
  EXPECT_FALSE(game->gameOver);
  EXPECT_FALSE(game->stylusDown);
  EXPECT_EQ(game->explosionFrame, 0);
  ExpectStraightCave(*game);
  EXPECT_EQ(game->distance, 0);
  EXPECT_EQ(game->obstacleDistance, 320);
  EXPECT_EQ(game->obstacleAltitude, 100);
  EXPECT_EQ(game->altitude, 110);
  EXPECT_EQ(lastStepTick, 1234u);  // a new game leaves the step clock alone
  EXPECT_EQ(crt::rand(), 41);      // and the random sequence
}

TEST_F(RulesTest, StepNeedsMoreThanSixMilliseconds) {
  struct Case {
    uint32_t last;
    uint32_t tick;
    bool steps;
  };
  const Case cases[] = {
      {1000, 1006, false},     {1000, 1007, true},
      {1000, 1000, false},     {0xFFFFFFFCu, 3, true},  // 4 before the wrap, 3 after: 7
      {0xFFFFFFFCu, 2, false}, {0, 0xFFFFFFFFu, true},
      {1000, 999, true},  // an earlier tick is a huge difference once wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.last << " -> " << c.tick);
    auto game = RulesGame();
    lastStepTick = c.last;
    game->Step(c.tick);
    EXPECT_EQ(game->distance, c.steps ? 1 : 0);
    EXPECT_EQ(game->altitude, c.steps ? 109 : 110);
    EXPECT_EQ(lastStepTick, c.steps ? c.tick : c.last);
  }
}

TEST_F(RulesTest, FirstStepWithStylusUp) {
  auto game = RulesGame();
  lastStepTick = 500;
  game->Step(507);
  EXPECT_EQ(game->altitude, 109);
  EXPECT_EQ(game->distance, 1);
  ExpectStraightCave(*game);
  EXPECT_EQ(game->obstacleDistance - game->distance, 319);
  EXPECT_EQ(game->obstacleAltitude, 100);
  EXPECT_FALSE(game->gameOver);
  EXPECT_EQ(lastStepTick, 507u);
  EXPECT_EQ(crt::rand(), 41);  // no random number was drawn
}

TEST_F(RulesTest, EveryTwentiethStepShiftsTheCaveAndDrawsTwice) {
  const std::vector<int> r = RandSequence(4);
  ASSERT_EQ(r[0], 41);
  ASSERT_EQ(r[1], 18467);

  auto game = RulesGame();
  game->stylusDown = true;
  StepTimes(*game, 19);
  ExpectStraightCave(*game);
  EXPECT_EQ(crt::rand(), r[0]);  // steps 1 to 19 drew nothing

  platform::ResetCore();
  game = RulesGame();
  game->stylusDown = true;
  StepTimes(*game, 21);
  // r1 = 41 mod 10 = 1, r2 = 18467 mod 10 = 7.
  EXPECT_EQ(game->walls[17].floor, 41);
  EXPECT_EQ(game->walls[17].ceiling, 192);
  for (int k = 0; k < 17; ++k) {
    EXPECT_EQ(game->walls[k].floor, 40) << k;
    EXPECT_EQ(game->walls[k].ceiling, 200) << k;
  }
  EXPECT_EQ(crt::rand(), r[2]);  // exactly two draws, none at step 21

  platform::ResetCore();
  game = RulesGame();
  game->stylusDown = true;
  StepTimes(*game, 40);
  // The second shift moves the first generated segment down one place.
  EXPECT_EQ(game->walls[16].floor, 41);
  EXPECT_EQ(game->walls[16].ceiling, 192);
  EXPECT_EQ(game->walls[17].floor, 40 + r[2] % 10);
  EXPECT_EQ(game->walls[17].ceiling, 200 - r[3] % 10 - r[2] % 10);
}

TEST_F(RulesTest, SinkingFromANewGameHitsTheFloorAtStep71) {
  auto game = RulesGame();
  StepTimes(*game, 70);
  EXPECT_FALSE(game->gameOver);
  EXPECT_EQ(game->altitude, 40);  // resting on the floor is no collision
  StepTimes(*game, 1);
  EXPECT_TRUE(game->gameOver);
  EXPECT_EQ(game->altitude, 39);
  EXPECT_EQ(game->distance, 71);
}

TEST_F(RulesTest, ClimbingFromANewGameHitsTheCeiling) {
  for (int32_t width : {1, 20, 89, 90}) {
    SCOPED_TRACE(width);
    platform::ResetCore();
    auto game = RulesGame(width);
    game->stylusDown = true;
    const int crashStep = 91 - width;  // the first n with 110 + n + width > 200
    StepTimes(*game, crashStep - 1);
    EXPECT_FALSE(game->gameOver);
    EXPECT_EQ(game->altitude + width, 200);  // top edge exactly at the ceiling is clear
    StepTimes(*game, 1);
    EXPECT_TRUE(game->gameOver);
  }
}

TEST_F(RulesTest, FirstObstacleIsTestedFrom271To320ThenReplaced) {
  const std::vector<int> r = RandSequence(40);
  auto game = RulesGame(20);
  std::vector<int32_t> hits;
  for (int step = 1; step <= 330; ++step) {
    // Hold the helicopter at 110..130: clear of every wall, inside the first block (100..150).
    game->altitude = 111;
    game->gameOver = false;
    StepTimes(*game, 1);
    if (game->gameOver) hits.push_back(game->distance);
    if (game->distance == 320) {
      EXPECT_EQ(game->obstacleDistance, 320);
      EXPECT_EQ(game->obstacleAltitude, 100);
    }
    if (game->distance == 321) {
      // Replaced before this step's collision test, with the 33rd draw (16 shifts took 32) and
      // the floor of the segment generated at distance 320.
      EXPECT_EQ(game->obstacleDistance, 641);
      EXPECT_EQ(game->walls[17].floor, 40 + r[30] % 10);
      EXPECT_EQ(game->obstacleAltitude, r[32] % 90 + game->walls[17].floor + 10);
    }
  }
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), 271);
  EXPECT_EQ(hits.back(), 320);
  EXPECT_EQ(hits.size(), 50u);
}

TEST_F(RulesTest, ObstacleReplacedInAShiftingStepUsesTheThirdDrawAndTheNewFloor) {
  const std::vector<int> r = RandSequence(3);
  auto game = RulesGame();
  game->distance = 339;
  game->obstacleDistance = 339;
  game->altitude = 111;
  StepTimes(*game, 1);
  EXPECT_EQ(game->distance, 340);
  ASSERT_EQ(game->walls[17].floor, 40 + r[0] % 10);
  EXPECT_EQ(game->obstacleDistance, 660);
  EXPECT_EQ(game->obstacleAltitude, r[2] % 90 + game->walls[17].floor + 10);  // 34 + 41 + 10
  EXPECT_EQ(game->obstacleAltitude, 85);
}

TEST_F(RulesTest, CollidesBoundaries) {
  struct Case {
    const char* name;
    int32_t altitude;
    int32_t width;
    int32_t d;  // obstacleDistance - distance
    int wall;   // index of the segment changed, or -1
    WallSegment segment;
    bool collides;
  };
  // Obstacle low edge 100, so it spans 100..150; walls 40/200 unless changed.
  const Case cases[] = {
      {"edge inside, d 49", 110, 20, 49, -1, {}, true},
      {"d 50", 110, 20, 50, -1, {}, false},
      {"d -19", 110, 20, -19, -1, {}, true},
      {"d -20", 110, 20, -20, -1, {}, false},
      {"low edge equal to block's, top inside", 100, 20, 0, -1, {}, true},
      {"low edge equal to block's, top at block's top", 100, 50, 0, -1, {}, false},
      {"low edge one inside the top", 149, 20, 0, -1, {}, true},
      {"low edge at the block's top", 150, 20, 0, -1, {}, false},
      {"top edge at the block's low edge", 80, 20, 0, -1, {}, false},
      {"top edge one inside", 81, 20, 0, -1, {}, true},
      {"wider than the block, edges outside", 90, 70, 0, -1, {}, false},
      {"floor equal to low edge", 60, 20, 300, 0, {60, 200}, false},
      {"floor above low edge, segment 0", 60, 20, 300, 0, {61, 200}, true},
      {"floor above low edge, segment 1", 60, 20, 300, 1, {61, 200}, true},
      {"floor above low edge, segment 2", 60, 20, 300, 2, {61, 200}, true},
      {"segment 3 is not tested", 60, 20, 300, 3, {61, 200}, false},
      {"ceiling equal to top edge", 100, 20, 300, 1, {40, 120}, false},
      {"ceiling below top edge, segment 0", 100, 20, 300, 0, {40, 119}, true},
      {"ceiling below top edge, segment 1", 100, 20, 300, 1, {40, 119}, true},
      {"ceiling below top edge, segment 2", 100, 20, 300, 2, {40, 119}, true},
      {"ceiling below top edge, segment 3", 100, 20, 300, 3, {40, 119}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto game = RulesGame(c.width);
    game->altitude = c.altitude;
    game->distance = 1000;
    game->obstacleDistance = 1000 + c.d;
    game->obstacleAltitude = 100;
    if (c.wall >= 0) game->walls[c.wall] = c.segment;
    EXPECT_EQ(game->Collides(), c.collides);
  }
}

// The distance wraps at 32 bits as the device's integers did: no undefined behaviour (the
// sanitizer build checks it), the obstacle still counts as ahead, and the scene still draws.
TEST_F(RulesTest, DistanceWrapsAtThirtyTwoBits) {
  auto game = RulesGame();
  game->stylusDown = true;
  game->altitude = 100;
  game->distance = INT32_MAX;
  game->obstacleDistance = INT32_MIN + 300;  // 301 steps ahead, across the wrap
  StepTimes(*game, 1);
  EXPECT_EQ(game->distance, INT32_MIN);
  EXPECT_EQ(game->obstacleDistance, INT32_MIN + 300) << "not replaced: still ahead";
  EXPECT_FALSE(game->gameOver);
  Surface target(240, 320);
  game->RenderScene(target);
  // The block is 300 rows ahead across the wrap: drawn from row 300 on.
  EXPECT_EQ(target.pixels[310 * 240 + game->obstacleAltitude + 10], PackRgb565(100, 255, 100));
  EXPECT_EQ(target.pixels[290 * 240 + game->obstacleAltitude + 10], PackRgb565(100, 100, 255));
}

}  // namespace
}  // namespace game_test
