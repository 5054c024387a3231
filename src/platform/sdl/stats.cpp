/*
 * Gathers counts and times while the window's loop runs and writes them out as text at the end.
 * Times come in as counter readings and become milliseconds only when printed. The step figures
 * rest on marks kept from one changed frame to the next, so those calls must come in time order:
 * the gap is unsigned and would wrap.
 */
#include "platform/sdl/stats.h"

#include <cstdio>
#include <cstdlib>

namespace platform::sdl {

Stats::Stats(double countsPerMs, uint64_t now) : countsPerMs_(countsPerMs), started_(now) {
  const char* path = std::getenv("TANVEK_STATS");
  wanted_ = path != nullptr && *path != '\0';
}

void Stats::Polled(uint64_t now) {
  if (polls_ == 0) firstPoll_ = now;
  lastPoll_ = now;
  ++polls_;
}

void Stats::FrameChanged(uint64_t now) {
  const std::clock_t cpu = wanted_ ? std::clock() : 0;
  if (changedFrames_ > 0) {
    const uint64_t gap = now - lastChangedAt_;
    // A longer gap is left out of the sums but still moves the marks below, so the next gap starts
    // afresh. Changes at 0, 6, 14 and 45 ms give two steps, of 6 and 8 ms, the second one late.
    if (gap < MsToCounts(20)) {
      ++steps_;
      stepCounts_ += gap;
      stepCpu_ += cpu - lastChangedCpu_;
      if (gap >= MsToCounts(7.5)) ++lateSteps_;
    }
  }
  lastChangedCpu_ = cpu;
  ++changedFrames_;
  lastChangedAt_ = now;
}

void Stats::Presented(uint64_t counts, bool haveFrame) {
  ++screenPresents_;
  // Zero means not yet taken, so the clock is read for the first present that shows a frame and
  // not for the black before it.
  if (firstFrameNs_ == 0 && wanted_ && haveFrame) {
    timespec shown{};
    clock_gettime(CLOCK_MONOTONIC, &shown);
    firstFrameNs_ = static_cast<int64_t>(shown.tv_sec) * 1'000'000'000 + shown.tv_nsec;
  }
  renderCounts_ += counts;
}

void Stats::Write(const char* surfaceFormat, int scale, uint64_t skippedTicks, uint64_t now) const {
  const char* path = std::getenv("TANVEK_STATS");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  const auto count = [](uint64_t value) { return static_cast<unsigned long long>(value); };
  std::fprintf(file, "surface=%s\nscale=%d\n", surfaceFormat, scale);
  std::fprintf(file, "elapsed_ms=%.0f\nloop_ms=%.0f\n", Ms(now - started_),
               Ms(lastPoll_ - firstPoll_));
  std::fprintf(file, "polls=%llu\nskipped_ticks=%llu\n", count(polls_), count(skippedTicks));
  std::fprintf(file, "frames=%llu\nchanged_frames=%llu\n", count(frames_), count(changedFrames_));
  std::fprintf(file, "steps=%llu\nstep_ms_mean=%.3f\nsteps_late=%llu\n", count(steps_),
               steps_ > 0 ? Ms(stepCounts_) / static_cast<double>(steps_) : 0.0, count(lateSteps_));
  std::fprintf(file, "step_ms_total=%.1f\nstep_cpu_ms=%.1f\n", Ms(stepCounts_),
               1000.0 * static_cast<double>(stepCpu_) / CLOCKS_PER_SEC);
  std::fprintf(file, "screen_presents=%llu\nrender_ms=%.1f\nraises=%llu\n", count(screenPresents_),
               Ms(renderCounts_), count(raises_));
  std::fprintf(file, "first_frame_ns=%lld\n", static_cast<long long>(firstFrameNs_));
  std::fclose(file);
}

}  // namespace platform::sdl
