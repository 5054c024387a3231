// Figures of the window's loop for TANVEK_STATS: a file of key=value lines written at exit,
// which the benchmarks read. While the game is played each step changes the picture, so the
// gaps between changed frames under 20 ms are the step times (the explosion changes it every
// 31 ms or more).
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::sdl {

class Stats {
 public:
  // Times are counts of a counter running countsPerMs a millisecond; now is its count at start.
  Stats(double countsPerMs, uint64_t now);

  void Polled(uint64_t now);
  void FrameHanded() { ++frames_; }
  void FrameChanged(uint64_t now);
  // A frame (or the black before the first) was put on the screen in counts.
  void Presented(uint64_t counts, bool haveFrame);
  void Raised() { ++raises_; }

  // Writes the file TANVEK_STATS names, when it is set.
  void Write(const char* surfaceFormat, int scale, uint64_t skippedTicks, uint64_t now) const;

 private:
  double Ms(uint64_t counts) const { return static_cast<double>(counts) / countsPerMs_; }
  uint64_t MsToCounts(double ms) const { return static_cast<uint64_t>(ms * countsPerMs_); }

  double countsPerMs_;
  bool wanted_;  // TANVEK_STATS is set: the figures that cost a system call are wanted
  uint64_t started_;
  uint64_t firstPoll_ = 0;
  uint64_t lastPoll_ = 0;
  uint64_t polls_ = 0;
  uint64_t frames_ = 0;
  uint64_t changedFrames_ = 0;
  uint64_t lastChangedAt_ = 0;
  uint64_t steps_ = 0;       // gaps between changed frames under 20 ms
  uint64_t stepCounts_ = 0;  // their sum
  std::clock_t lastChangedCpu_ = 0;
  std::clock_t stepCpu_ = 0;  // the process's CPU time over those gaps: its cost while playing
  uint64_t lateSteps_ = 0;    // those of 7.5 ms or more
  uint64_t screenPresents_ = 0;
  uint64_t renderCounts_ = 0;  // time spent putting frames on the screen
  uint64_t raises_ = 0;
  int64_t firstFrameNs_ = 0;  // CLOCK_MONOTONIC when the game's first frame was put on screen
};

}  // namespace platform::sdl
