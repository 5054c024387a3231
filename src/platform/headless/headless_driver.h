// A driver without a window: a virtual clock, input injected at chosen ticks. Same input, same
// run: every frame is bit-identical from one run to the next.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/driver.h"
#include "platform/input.h"

namespace platform {

// Writes the latest frame, in landscape, to path (PNG).
struct Screenshot {
  std::string path;
};

// What a headless run schedules: input for the input translator, as every driver feeds it, or a
// screenshot.
using HostEvent = std::variant<HostInput, Screenshot>;

class HeadlessDriver : public Driver {
 public:
  // The clock starts at startTick and moves on by stepPerPoll milliseconds each time the
  // message queue is found empty (one pass of a loop that never waits).
  explicit HeadlessDriver(uint32_t startTick = 0, uint32_t stepPerPoll = 1);

  void SetTick(uint32_t tick) { tick_ = tick; }
  uint32_t Tick() const { return tick_; }

  // Queue a host event for the moment the clock reaches tick (ties keep their order). Ticks
  // count from the start tick across the 32-bit wrap.
  void Schedule(uint32_t tick, HostEvent event);

  // After this many milliseconds past the start tick the driver closes the window, so that a
  // run always ends. 0 means never.
  void SetTimeLimit(uint32_t milliseconds) { timeLimit_ = milliseconds; }

  // Reads an input script (format at the top of headless/script.cpp and in docs/scripts.md), adding
  // its events to those scheduled; "-" reads standard input. False, with a message naming the
  // file and line, for a file that cannot be read, is too large, or a line that cannot be
  // understood; nothing is scheduled then.
  bool LoadScript(const std::string& path, std::string& error);
  static constexpr uint64_t kMaxScriptBytes = 16ull * 1024 * 1024;

  // After LoadScript: one line naming the file and line of the first event in it that lies
  // past the time limit, and so never happens; empty when there is none.
  const std::string& LateEvents() const { return lateEvents_; }

  // The longest the run can last, in milliseconds of the clock after the start tick: until the
  // first close scheduled, or the time limit.
  uint64_t LongestRun() const;

  // Puts the window in or out of the foreground without a message, as a test's set-up: now,
  // and where the run starts when the driver is set.
  void SetForeground(bool foreground);

  // Frames handed to GXEndDraw.
  size_t FrameCount() const { return frameCount_; }

  int RaiseCount() const { return raises_; }
  // Whether a screenshot the script asked for could not be written.
  bool ScreenshotFailed() const { return screenshotFailed_; }

  // Driver
  uint32_t Ticks() override { return tick_; }
  void Poll() override;
  void PresentFrame(const uint16_t* pixels, int width, int height) override;
  void Raise() override;
  bool SingleInstance() const override { return false; }
  // Without a window manager, the only window there is has the focus from the start.
  bool StartsInForeground() const override { return foreground_; }

 private:
  struct Pending {
    uint32_t offset;  // milliseconds after the start tick
    uint64_t order;
    HostEvent event;
  };
  uint32_t Elapsed() const { return tick_ - startTick_; }
  void FireDue();
  void Fire(const HostEvent& event);

  uint32_t startTick_;
  uint32_t tick_;
  uint32_t stepPerPoll_;
  uint32_t timeLimit_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<Pending> pending_;  // kept sorted by (offset, order)
  size_t frameCount_ = 0;
  int raises_ = 0;
  bool screenshotFailed_ = false;
  bool foreground_ = true;
  std::string lateEvents_;
};

}  // namespace platform
