// The tick count of the page's driver: one more in every pass of the game's loop, as long as it
// stays behind the page's clock, which is read once per animation frame. Standard C++ only, so
// that it is tested on every host.
#pragma once

#include <cstdint>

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

  // The page's clock at an animation frame, in whole milliseconds since the driver started
  // (wrapping at 32 bits, as the count does).
  // A clock behind the count (it never goes back, but a count never does either) holds it.
  void PageAt(uint32_t page) {
    const uint32_t ahead = page - tick_;
    if (ahead > UINT32_MAX / 2) {
      page_ = tick_;
      return;
    }
    if (ahead > kMaxLagMs) tick_ = page - 1;
    page_ = page;
  }

 private:
  uint32_t tick_ = 0;
  uint32_t page_ = 0;
};

}  // namespace platform
