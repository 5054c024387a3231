// The tick count of the page's driver, which stays behind the page's clock, read once per
// animation frame, and when the next pass of the game's loop is due. Standard C++ only, so that
// it is tested on every host.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

class PageClock {
 public:
  // When the page comes back after longer than this (a hidden tab gets no animation frames, a
  // debugger stops everything), the count jumps to the page's clock instead of making up every
  // millisecond: the game then sees what a process held up that long sees.
  static constexpr uint32_t kMaxLagMs = 100;

  // The count the game is handed.
  uint32_t Tick() const { return tick_; }

  // True when the count has reached the page's clock: control must go back to the page until
  // its next animation frame.
  bool CaughtUp() const { return tick_ == page_; }

  // The next pass's count, one more; only while not caught up.
  void Advance() {
    if (!CaughtUp()) ++tick_;
  }

  // Whether the page's clock has come to tick.
  bool Reached(uint32_t tick) const { return static_cast<int32_t>(page_ - tick) >= 0; }

  // The count moved on to tick, which the page's clock has reached; never back.
  void MoveTo(uint32_t tick) {
    if (Reached(tick) && static_cast<int32_t>(tick - tick_) > 0) tick_ = tick;
  }

  // Back from a wait through which nothing could happen: the count goes on from just behind the
  // page's clock, as a process that slept that long finds it.
  void Wake() {
    if (!CaughtUp()) tick_ = page_ - 1;
  }

  // The page's clock at an animation frame, in whole milliseconds since the driver started
  // (wrapping at 32 bits, as the count does).
  // A clock behind the count (it never goes back, but a count never does either) holds it.
  // True when the count jumped.
  bool PageAt(uint32_t page) {
    const uint32_t ahead = page - tick_;
    if (ahead > UINT32_MAX / 2) {
      page_ = tick_;
      return false;
    }
    page_ = page;
    if (ahead <= kMaxLagMs) return false;
    tick_ = page - 1;
    return true;
  }

 private:
  uint32_t tick_ = 0;
  uint32_t page_ = 0;
};

// When the page's next pass is due. The game's loop never waits, and on the device spun without
// pause; but between the changes of its picture its passes only draw the same frame again. The
// picture changes on input, at a step (more than 6 ms after the last one) and at a picture of
// the explosion (more than 30 ms after the last). So after a change the next pass is due when
// the next step could come; after input, or a jump of the clock, at the next millisecond; and
// once the picture has been still for longer than any of the game's animations, none is due
// until input comes: the page sleeps. Every step and every input still comes at the tick it
// would come at with a pass every millisecond.
class PagePacing {
 public:
  static constexpr uint32_t kStepMs = 7;
  static constexpr uint32_t kQuietMs = 100;

  // The picture changed in the pass handed tick.
  void PictureChanged(uint32_t tick) {
    everChanged_ = true;
    changeTick_ = tick;
  }
  // Input was posted, or the count jumped: the next pass is due at the next millisecond.
  void PassDueAtOnce() { atOnce_ = true; }
  // A pass was handed its tick.
  void PassHanded() { atOnce_ = false; }

  // The tick the pass after the one handed tick is due at; none while the picture is still.
  std::optional<uint32_t> NextPass(uint32_t tick) const {
    const uint32_t next = tick + 1;
    if (atOnce_ || !everChanged_) return next;
    if (tick - changeTick_ >= kQuietMs) return std::nullopt;
    const uint32_t step = changeTick_ + kStepMs;
    return static_cast<int32_t>(step - next) > 0 ? step : next;
  }

 private:
  bool atOnce_ = false;
  bool everChanged_ = false;
  uint32_t changeTick_ = 0;
};

}  // namespace platform
