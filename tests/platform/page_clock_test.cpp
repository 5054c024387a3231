// The page's driver's clock: a pass for every millisecond of the page's clock, one tick more
// each, control back to the page once caught up, and a jump after a long absence; and when its
// passes are due: the game's steps and input at the ticks they would come at with a pass every
// millisecond, and no pass at all while the picture is still.
#include "platform/web/page_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using platform::PageClock;
using platform::PagePacing;

// The ticks handed to the passes of one animation frame, the page's clock then at page.
std::vector<uint32_t> PassesUntilCaughtUp(PageClock& clock, uint32_t page) {
  clock.PageAt(page);
  std::vector<uint32_t> ticks;
  while (!clock.CaughtUp() && ticks.size() < 1000) {
    clock.Advance();
    ticks.push_back(clock.Tick());
  }
  return ticks;
}

TEST(PageClock, StartsAtZeroCaughtUp) {
  PageClock clock;
  EXPECT_EQ(clock.Tick(), 0u);
  EXPECT_TRUE(clock.CaughtUp());
  clock.Advance();
  EXPECT_EQ(clock.Tick(), 0u) << "no pass ahead of the page's clock";
}

TEST(PageClock, OnePassForEachMillisecondInOrder) {
  PageClock clock;
  EXPECT_EQ(PassesUntilCaughtUp(clock, 3), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(PassesUntilCaughtUp(clock, 20),
            (std::vector<uint32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

TEST(PageClock, AFrameWithinTheSameMillisecondGivesNoPass) {
  PageClock clock;
  PassesUntilCaughtUp(clock, 16);
  EXPECT_TRUE(PassesUntilCaughtUp(clock, 16).empty());
  EXPECT_EQ(clock.Tick(), 16u);
}

TEST(PageClock, ALagOfTheLimitIsMadeUpPassByPass) {
  PageClock clock;
  PassesUntilCaughtUp(clock, 50);
  const std::vector<uint32_t> ticks = PassesUntilCaughtUp(clock, 50 + PageClock::kMaxLagMs);
  ASSERT_EQ(ticks.size(), PageClock::kMaxLagMs);
  EXPECT_EQ(ticks.front(), 51u);
  EXPECT_EQ(ticks.back(), 150u);
}

TEST(PageClock, ALongerAbsenceJumpsToThePage) {
  PageClock clock;
  PassesUntilCaughtUp(clock, 50);
  EXPECT_EQ(PassesUntilCaughtUp(clock, 50 + PageClock::kMaxLagMs + 1),
            (std::vector<uint32_t>{151}));
  EXPECT_EQ(PassesUntilCaughtUp(clock, 60000), (std::vector<uint32_t>{60000}));
}

TEST(PageClock, WrapsAt32Bits) {
  PageClock clock;
  // Jumps, far ahead, up to just before the wrap (a page open for seven weeks).
  for (uint32_t page : {0x60000000u, 0xC0000000u, 0xFFFFFFF0u}) PassesUntilCaughtUp(clock, page);
  ASSERT_EQ(clock.Tick(), 0xFFFFFFF0u);
  EXPECT_EQ(PassesUntilCaughtUp(clock, 2),
            (std::vector<uint32_t>{0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u, 0xFFFFFFF4u, 0xFFFFFFF5u,
                                   0xFFFFFFF6u, 0xFFFFFFF7u, 0xFFFFFFF8u, 0xFFFFFFF9u, 0xFFFFFFFAu,
                                   0xFFFFFFFBu, 0xFFFFFFFCu, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu,
                                   0u, 1u, 2u}));
}

TEST(PageClock, AClockBehindTheCountHoldsIt) {
  PageClock clock;
  PassesUntilCaughtUp(clock, 40);
  EXPECT_TRUE(PassesUntilCaughtUp(clock, 30).empty());
  EXPECT_EQ(clock.Tick(), 40u);
  EXPECT_EQ(PassesUntilCaughtUp(clock, 42), (std::vector<uint32_t>{41, 42}));
}

TEST(PageClock, MovesToATickThePageHasReachedOnly) {
  PageClock clock;
  clock.PageAt(20);
  EXPECT_TRUE(clock.Reached(20));
  EXPECT_FALSE(clock.Reached(21));
  clock.MoveTo(21);
  EXPECT_EQ(clock.Tick(), 0u) << "not ahead of the page";
  clock.MoveTo(7);
  EXPECT_EQ(clock.Tick(), 7u);
  clock.MoveTo(5);
  EXPECT_EQ(clock.Tick(), 7u) << "never back";
  // Back from a still wait: just behind the page's clock, whatever the lag.
  clock.PageAt(60);
  clock.Wake();
  EXPECT_EQ(clock.Tick(), 59u);
  clock.PageAt(59);
  clock.Wake();
  EXPECT_EQ(clock.Tick(), 59u) << "caught up: no move";
}

TEST(PageClock, SaysWhenItJumped) {
  PageClock clock;
  EXPECT_FALSE(clock.PageAt(PageClock::kMaxLagMs));
  EXPECT_TRUE(clock.PageAt(2 * PageClock::kMaxLagMs + 1));
  EXPECT_EQ(clock.Tick(), 2 * PageClock::kMaxLagMs);
}

TEST(PagePacing, WhenTheNextPassIsDue) {
  struct Case {
    const char* what;
    std::optional<uint32_t> change;  // the tick of the latest change of the picture
    bool atOnce;
    uint32_t tick;
    std::optional<uint32_t> due;
  };
  const Case cases[] = {
      {"before any change: every millisecond", std::nullopt, false, 5, 6},
      {"just changed: the next step", 10, false, 10, 17},
      {"between two steps", 10, false, 13, 17},
      {"the step's tick passed without a change", 10, false, 17, 18},
      {"input since the change", 10, true, 12, 13},
      {"still 99 ms: every millisecond", 10, false, 108, 109},
      {"still 100 ms: none", 10, false, 110, std::nullopt},
      {"still, then input", 10, true, 500, 501},
      {"across the wrap", 0xFFFFFFFCu, false, 0xFFFFFFFCu, 3},
  };
  for (const Case& c : cases) {
    PagePacing pacing;
    if (c.change) pacing.PictureChanged(*c.change);
    if (c.atOnce) pacing.PassDueAtOnce();
    EXPECT_EQ(pacing.NextPass(c.tick), c.due) << c.what;
  }
  PagePacing pacing;
  pacing.PictureChanged(10);
  pacing.PassDueAtOnce();
  pacing.PassHanded();
  EXPECT_EQ(pacing.NextPass(11), 17u) << "once handed, the input's pass is done";
}

// The game's loop as the page's driver runs it, the page's animation frames frameMs apart: a
// step (the picture changes) more than 6 ms after the last while flying, for the first
// flyingUntil ticks; a press, a pass's input, at page time pressAt. Returns the ticks of the
// steps, and counts the passes and the frames the page slept through.
struct Flight {
  std::vector<uint32_t> steps;
  uint32_t inputTick = 0;
  int passes = 0;
  int sleeps = 0;
};
Flight Fly(uint32_t frameMs, uint32_t flyingUntil, uint32_t pressAt, uint32_t pageEnd) {
  PageClock clock;
  PagePacing pacing;
  Flight run;
  uint32_t lastStep = 0;
  bool pressed = false;
  uint32_t page = 0;
  bool still = false;
  while (page < pageEnd) {
    // One pass of the game: a step when due, and the picture changes with it.
    const uint32_t tick = clock.Tick();
    ++run.passes;
    if (tick < flyingUntil && tick - lastStep > 6) {
      lastStep = tick;
      run.steps.push_back(tick);
      pacing.PictureChanged(tick);
    }
    // Its poll: input first, then the next pass, once the page has come to it.
    for (;;) {
      if (!pressed && page >= pressAt) {
        pressed = true;
        run.inputTick = clock.Tick();
        pacing.PassDueAtOnce();
        break;
      }
      const std::optional<uint32_t> due = pacing.NextPass(clock.Tick());
      if (due && clock.Reached(*due)) {
        clock.MoveTo(*due);
        pacing.PassHanded();
        break;
      }
      still = !due;
      if (still) {
        // Asleep until the press.
        ++run.sleeps;
        if (pressed) return run;
        page = page > pressAt ? page : pressAt;
      } else {
        page += frameMs;
      }
      if (clock.PageAt(page)) pacing.PassDueAtOnce();
      if (still) clock.Wake();
    }
  }
  return run;
}

TEST(PagePacing, StepsComeAtTheTicksOfAPassEveryMillisecond) {
  for (uint32_t frameMs : {1u, 7u, 16u, 17u, 33u}) {
    const Flight run = Fly(frameMs, 1000, 5000, 1000);
    ASSERT_FALSE(run.steps.empty());
    for (size_t i = 0; i < run.steps.size(); ++i) {
      ASSERT_EQ(run.steps[i], 7 * (i + 1)) << "frames " << frameMs << " ms apart, step " << i;
    }
    EXPECT_GE(run.steps.size(), 1000u / 7 - 2) << frameMs;
    // A pass a step, and one more in some frames: never one a millisecond.
    EXPECT_LT(run.passes, 2 * static_cast<int>(run.steps.size()) + 10) << frameMs;
  }
}

TEST(PagePacing, AStillPictureSleepsUntilInput) {
  // Flying for 200 ms, then still: the page sleeps until the press at 5 s, which is taken just
  // behind the page's clock then.
  const Flight run = Fly(16, 200, 5000, 6000);
  EXPECT_EQ(run.steps.back(), 196u);
  EXPECT_GE(run.sleeps, 1);
  EXPECT_EQ(run.inputTick, 4999u);
  EXPECT_LT(run.passes, 2 * static_cast<int>(run.steps.size()) + 150)
      << "no pass a millisecond while still";
}

}  // namespace
