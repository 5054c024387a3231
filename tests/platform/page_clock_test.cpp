// The page's driver's clock: a pass for every millisecond of the page's clock, one tick more
// each, control back to the page once caught up, and a jump after a long absence.
#include "platform/web/page_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::PageClock;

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

}  // namespace
