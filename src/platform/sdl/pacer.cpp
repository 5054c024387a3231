#include "platform/sdl/pacer.h"

#include <cmath>

namespace platform::sdl {

Pacer::Pacer(double countsPerMs, bool everyMillisecond)
    : countsPerMs_(countsPerMs), everyMillisecond_(everyMillisecond) {}

void Pacer::Start(PassClock& clock) {
  const uint32_t first = clock.Ticks();
  while (clock.Ticks() == first) {
  }
  gridAnchor_ = clock.Counter();
  lastPassTick_ = clock.Ticks();
}

void Pacer::PictureChanged(uint64_t now, uint32_t tick) {
  lastChange_ = now;
  changeTick_ = tick;
  everChanged_ = true;
}

// Departure: the device's loop spun without pause, drawing the same frame again and again
// between steps; here a pass comes only when something can change (the next step is due,
// input came, a millisecond passed while the picture moves), so every step and every input
// still falls on the tick it would, and the same frames are drawn less often.
uint32_t Pacer::NextPassTick(uint32_t tick, uint64_t now) const {
  // Never two passes in one millisecond, nor one skipped, while anything can happen.
  const uint32_t next = lastPassTick_ + 1;
  if (everyMillisecond_ || brief_ || inputSinceWait_ || !everChanged_) return next;
  const uint64_t quiet = now - lastChange_;
  if (quiet >= MsToCounts(kQuietMs)) {
    return tick + (polledInput_ ? kPolledQuietPassMs : kQuietPassMs);
  }
  // Since the picture changed at changeTick_, the next change comes from input, which wakes
  // the loop, or from the game's clock: a step, 7 ms after the last, at the earliest.
  const uint32_t step = changeTick_ + kStepMs;
  return static_cast<int32_t>(step - next) > 0 ? step : next;
}

bool Pacer::WaitForNextPass(PassClock& clock) {
  const uint32_t tick = clock.Ticks();
  const uint32_t target = NextPassTick(tick, clock.Counter());
  inputSinceWait_ = false;
  bool woken = false;
  const auto ahead = static_cast<int32_t>(target - tick);
  if (ahead > 0) {
    // Sleep to the grid boundary where the count becomes target, a little after it. SDL's
    // count is not always one more at each boundary (it holds a value for two milliseconds and
    // is one ahead for part of each second), so only the grid is relied on, not the values.
    const double period = countsPerMs_;
    const double since = static_cast<double>(clock.Counter() - gridAnchor_);
    double wake = (std::floor(since / period) + ahead + 0.02) * period;
    if (probeGrid_) wake -= 0.3 * period;
    if (wake > since) woken = Sleep(clock, wake - since);
    if (!woken && static_cast<int32_t>(clock.Ticks() - target) < 0) {
      // Not there yet: find the change in short steps and move the grid to it.
      for (int i = 0; i < 50 && !woken && static_cast<int32_t>(clock.Ticks() - target) < 0; ++i) {
        woken = Sleep(clock, 0.05 * period);
      }
      if (!woken && static_cast<int32_t>(clock.Ticks() - target) >= 0) {
        gridAnchor_ = clock.Counter();
      }
    }
    probeGrid_ = false;
    // More than one millisecond late: the grid may have drifted; look for it next time.
    if (!woken && static_cast<int32_t>(clock.Ticks() - target) > 0) probeGrid_ = true;
  }
  // The pass was due at target, or at the next millisecond if that is later (on the circle of
  // the 32-bit count, which wraps after 49 days).
  const uint32_t next = lastPassTick_ + 1;
  const uint32_t due = static_cast<int32_t>(target - next) > 0 ? target : next;
  const uint32_t now = clock.Ticks();
  if (!woken && static_cast<int32_t>(now - due) > 0) ++skippedTicks_;
  lastPassTick_ = now;
  return woken;
}

bool Pacer::Sleep(PassClock& clock, double counts) const {
  const auto nanoseconds = static_cast<int64_t>(counts / countsPerMs_ * 1e6);
  if (nanoseconds <= 0) return false;
  return clock.Sleep(nanoseconds);
}

}  // namespace platform::sdl
