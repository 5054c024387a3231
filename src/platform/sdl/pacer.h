// The pacing of the window's loop. The core's main loop never waits, so the window driver's
// Poll ends each pass at the millisecond where the next one is due. A pass is due at the next
// millisecond of the tick counter, except where nothing can change sooner: after the picture
// changed, the game's next step is 7 ms away, and a picture still for a while waits for input.
// The sleep wakes for the window system's events, so input is taken as it comes, and every step
// comes at the tick it would come at with a pass every millisecond.
//
// Free of SDL: the clocks and the sleep come through PassClock, so that tests can drive it.
#pragma once

#include <cstdint>

namespace platform::sdl {

// The game's change rhythm: the picture changes on input, at a step (at most one in 7 ms: more
// than 6 since the last) and at an explosion frame (more than 30 ms apart). So after a change
// the loop may sleep until the next step could come, waking for input; and a picture unchanged
// for longer than any of the game's animations is still until input comes: then a pass comes
// twice a second, the sleep waking for input, a close signal or a second start.
constexpr uint32_t kStepMs = 7;
constexpr uint32_t kQuietMs = 100;
constexpr uint32_t kQuietPassMs = 500;
// While input is open that no sleep wakes for (game pads: SDL reads them only when it pumps its
// events), a still picture is polled at the display's pace instead, so that a press on a pad
// is taken as soon as a frame could show it.
constexpr uint32_t kPolledQuietPassMs = 16;

// What the pacer reads and sleeps on.
class PassClock {
 public:
  virtual ~PassClock() = default;
  // The game's millisecond count.
  virtual uint32_t Ticks() = 0;
  // A finer counter on the same clock, countsPerMs a millisecond.
  virtual uint64_t Counter() = 0;
  // Sleeps up to nanoseconds; true when woken early (the window system's events, a signal).
  virtual bool Sleep(int64_t nanoseconds) = 0;
};

class Pacer {
 public:
  // With everyMillisecond a pass comes at every millisecond, whatever the picture does: where
  // the sleep cannot wake for the window system's events, which a longer sleep would hold back.
  Pacer(double countsPerMs, bool everyMillisecond);

  // While brief, every pass is due at the next millisecond too: for a caller that keeps time
  // itself and polls in a loop until its own moment comes (a paced replay).
  void SetBrief(bool brief) { brief_ = brief; }
  // Whether input that only polling finds is open (kPolledQuietPassMs).
  void SetPolledInput(bool polled) { polledInput_ = polled; }

  // Finds where the millisecond boundaries of the tick count fall on the finer counter (the two
  // read the same clock), so that a wait can sleep up to the next one. A change of the count is
  // at most two milliseconds away.
  void Start(PassClock& clock);

  // The picture changed at counter now, in the pass that the game was handed tick.
  void PictureChanged(uint64_t now, uint32_t tick);
  // Input was posted in this pass: its frame is due at the next millisecond.
  void InputPosted() { inputSinceWait_ = true; }

  // The tick the next pass is due at, at tick and counter now.
  uint32_t NextPassTick(uint32_t tick, uint64_t now) const;
  // Sleeps until the next pass is due. True when woken early by the window system (or a signal).
  bool WaitForNextPass(PassClock& clock);

  // Passes that found more than one millisecond gone, for the benchmarks.
  uint64_t SkippedTicks() const { return skippedTicks_; }

 private:
  bool Sleep(PassClock& clock, double counts) const;
  uint64_t MsToCounts(double ms) const { return static_cast<uint64_t>(ms * countsPerMs_); }

  double countsPerMs_;
  bool everyMillisecond_;
  bool brief_ = false;
  bool polledInput_ = false;
  // The counter at a change of the tick count, which marks the grid of its millisecond
  // boundaries.
  uint64_t gridAnchor_ = 0;
  bool probeGrid_ = false;
  uint32_t lastPassTick_ = 0;
  bool inputSinceWait_ = false;  // input was posted since the last wait: its frame is due
  bool everChanged_ = false;
  uint32_t changeTick_ = 0;  // the tick handed before the latest change of the picture
  uint64_t lastChange_ = 0;  // and the counter then
  uint64_t skippedTicks_ = 0;
};

}  // namespace platform::sdl
