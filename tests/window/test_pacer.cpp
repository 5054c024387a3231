// The window loop's pacing, on a clock the test moves: when the next pass is due after a change
// of the picture, at the game's step, while the picture is still, and across the wrap of the
// 32-bit millisecond count; and how a wait sleeps to it, wakes for events and counts lateness.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sdl/pacer.h"

namespace platform::sdl {
namespace {

// A thousand counts a millisecond. Reading the tick count takes ten counts, so that a loop
// waiting for the count to change ends; a sleep takes what it is asked for plus lag counts,
// unless an event comes first.
constexpr double kCountsPerMs = 1000;

class FakeClock final : public PassClock {
 public:
  explicit FakeClock(uint32_t firstTick, uint64_t counter = 500)
      : firstTick_(firstTick), counter_(counter) {}

  uint32_t Ticks() override {
    counter_ += 10;
    return TickAt(counter_);
  }
  uint64_t Counter() override { return counter_; }
  bool Sleep(int64_t nanoseconds) override {
    ++sleeps;
    const uint64_t end = counter_ + static_cast<uint64_t>(nanoseconds / 1000) + lag;
    if (eventAt > counter_ && eventAt <= end) {
      counter_ = eventAt;
      return true;
    }
    counter_ = end;
    return false;
  }

  uint32_t TickAt(uint64_t counter) const {
    return firstTick_ + static_cast<uint32_t>(counter / static_cast<uint64_t>(kCountsPerMs));
  }
  uint32_t CurrentTick() const { return TickAt(counter_); }
  void Advance(uint64_t counts) { counter_ += counts; }

  uint64_t eventAt = 0;  // the window system has an event at this count (0: none)
  uint64_t lag = 0;      // each sleep overshoots by this much
  int sleeps = 0;

 private:
  uint32_t firstTick_;
  uint64_t counter_;
};

// Ticks near the top of the 32-bit count, so that a step 7 ms on wraps round to a small one.
constexpr uint32_t kBeforeWrap = 0xFFFFFFFFu - 3;

struct DueCase {
  const char* what;
  uint32_t firstTick;
  bool everyMillisecond;
  bool changed;             // the picture changed...
  int changedMsAgo;         // ...this long before the question, in the pass this long ago
  bool input;               // input was posted since the last wait
  uint32_t expectedOffset;  // the due tick, after the tick of the first pass
  bool polled = false;      // a pad is open, which only polling reads
};

TEST(PacerTest, NextPassComesWhenTheGameCanChangeThePicture) {
  // The first pass's tick is L: Start waits for the count to change to it.
  const DueCase cases[] = {
      {"before the first change: every millisecond", 1000, false, false, 0, false, 1},
      {"just after a change: the next step", 1000, false, true, 0, false, kStepMs},
      {"a change 3 ms ago: the step still 4 ms on", 1000, false, true, 3, false, kStepMs - 3},
      {"the step already past: the next millisecond", 1000, false, true, 9, false, 1},
      {"input since the last wait: the next millisecond", 1000, false, true, 0, true, 1},
      {"still for the quiet time: two passes a second", 1000, false, true, kQuietMs, false, 500},
      {"still, with a pad open: a pass a frame", 1000, false, true, kQuietMs, false, 16, true},
      {"with a pad open, a step still comes at its tick", 1000, false, true, 3, false, kStepMs - 3,
       true},
      {"no wait that wakes for events: every millisecond", 1000, true, true, 0, false, 1},
      {"the step across the wrap of the count", kBeforeWrap, false, true, 0, false, kStepMs},
      {"a change before the wrap, the step after it", kBeforeWrap, false, true, 2, false,
       kStepMs - 2},
      {"the step past, across the wrap", kBeforeWrap, false, true, 9, false, 1},
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock(c.firstTick);
    Pacer pacer(kCountsPerMs, c.everyMillisecond);
    pacer.SetPolledInput(c.polled);
    pacer.Start(clock);
    const uint32_t first = clock.CurrentTick();
    const uint64_t now = clock.Counter();
    const auto msAgo = static_cast<uint64_t>(c.changedMsAgo) * 1000;
    if (c.changed) pacer.PictureChanged(now - msAgo, first - static_cast<uint32_t>(c.changedMsAgo));
    if (c.input) pacer.InputPosted();
    EXPECT_EQ(pacer.NextPassTick(first, now), first + c.expectedOffset);
  }
}

// A pacer started on a clock at firstTick, the picture changed in its first pass.
struct JustChanged {
  explicit JustChanged(uint32_t firstTick) : clock(firstTick) {
    pacer.Start(clock);
    first = clock.CurrentTick();
    pacer.PictureChanged(clock.Counter(), first);
  }
  FakeClock clock;
  Pacer pacer{kCountsPerMs, false};
  uint32_t first = 0;
};

TEST(PacerTest, WaitSleepsToTheStepInOneSleep) {
  for (const uint32_t firstTick : {1000u, kBeforeWrap}) {
    SCOPED_TRACE(firstTick);
    JustChanged run(firstTick);
    auto& [clock, pacer, first] = run;
    EXPECT_FALSE(pacer.WaitForNextPass(clock));
    EXPECT_EQ(clock.CurrentTick(), first + kStepMs);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_EQ(pacer.SkippedTicks(), 0u);
    // The next pass after that change, with nothing new: one millisecond on.
    EXPECT_FALSE(pacer.WaitForNextPass(clock));
    EXPECT_EQ(clock.CurrentTick(), first + kStepMs + 1);
    EXPECT_EQ(pacer.SkippedTicks(), 0u);
  }
}

TEST(PacerTest, ABriefPollWaitsOneMillisecondAndNoLonger) {
  JustChanged run(1000);
  auto& [clock, pacer, first] = run;
  pacer.SetBrief(true);
  EXPECT_EQ(pacer.NextPassTick(first, clock.Counter()), first + 1);
  EXPECT_FALSE(pacer.WaitForNextPass(clock));
  EXPECT_EQ(clock.CurrentTick(), first + 1);
  // Brief no more: the step the change made due, 7 ms after it.
  pacer.SetBrief(false);
  EXPECT_EQ(pacer.NextPassTick(clock.CurrentTick(), clock.Counter()), first + kStepMs);
}

TEST(PacerTest, WaitEndsAtTheWindowSystemsEvent) {
  JustChanged run(1000);
  auto& [clock, pacer, first] = run;
  clock.eventAt = clock.Counter() + 2500;
  EXPECT_TRUE(pacer.WaitForNextPass(clock));
  EXPECT_EQ(clock.CurrentTick(), first + 2);
  EXPECT_EQ(pacer.SkippedTicks(), 0u);
  // The input it brought makes the next pass due at once.
  pacer.InputPosted();
  EXPECT_EQ(pacer.NextPassTick(clock.CurrentTick(), clock.Counter()), first + 3);
}

TEST(PacerTest, CountsThePassesThatCameLate) {
  for (const uint32_t firstTick : {1000u, kBeforeWrap}) {
    SCOPED_TRACE(firstTick);
    JustChanged run(firstTick);
    auto& [clock, pacer, first] = run;
    clock.lag = 2500;  // the machine is busy: the sleep ends two and a half milliseconds late
    EXPECT_FALSE(pacer.WaitForNextPass(clock));
    EXPECT_EQ(clock.CurrentTick(), first + kStepMs + 2);
    EXPECT_EQ(pacer.SkippedTicks(), 1u);
    // A pass that finds the count where it is due is not late.
    clock.lag = 0;
    EXPECT_FALSE(pacer.WaitForNextPass(clock));
    EXPECT_EQ(pacer.SkippedTicks(), 1u);
    // Nor one held up by work in the pass, the step still ahead: none missed.
    clock.Advance(200);
    EXPECT_FALSE(pacer.WaitForNextPass(clock));
    EXPECT_EQ(pacer.SkippedTicks(), 1u);
  }
}

}  // namespace
}  // namespace platform::sdl
