// The replayer: a driver in front of the window's (or of none that counts), playing a recording
// (platform/recording.h) again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/driver.h"
#include "platform/input.h"
#include "platform/recording.h"

namespace platform {

// Plays a recording: hands out its ticks and feeds its input in the order recorded, and says the
// window starts in the foreground as the recording does. Frames, window and raising go to the
// driver underneath. Paced, it waits before each tick until as much real time has gone by (by the
// inner driver's clock) as between the recorded ones; its inner driver's PollBriefly then serves
// as the wait. Of that driver's input only a close is taken: the player's closing of the window
// ends the replay. When the recording runs out, or the run asks for something else than the
// recording holds, the window is closed.
class ReplayDriver : public DriverInFront {
 public:
  ReplayDriver(Recording recording, Driver& inner, bool paced);

  // Set when the run did not follow the recording: one line saying where.
  const std::string& Divergence() const { return divergence_; }
  // How the replay ended, once the game has returned: "quit" (the game ended itself), "close"
  // or "close signal NAME" (the recording's), "end of recording" (it ran out first), "closed
  // from outside" (the player closed the window) or "diverged".
  std::string Ending() const;

  uint32_t Ticks() override;
  void Poll() override;
  void Connect(InputSink& sink) override;
  bool StartsInForeground() const override { return recording_.foreground; }
  // A window being replayed still comes to the front when asked; a headless replay takes no
  // focus from outside the recording.
  void Raise() override {
    if (paced_) inner_.Raise();
  }

 private:
  // Feeds the inputs at the cursor and says what comes after them.
  RecordingCursor::Next Settle();
  void Diverge(const char* wanted);
  void Wait(uint32_t tick);
  // Feeds an input of the recording, noting its close.
  void FeedRecorded(const HostInput& input);

  // The inner driver's sink: passes on a close, and nothing else.
  class Closes final : public InputSink {
   public:
    explicit Closes(ReplayDriver& replay) : replay_(replay) {}
    void Take(const HostInput& input) override {
      if (input.kind == HostInput::Kind::Close) replay_.Feed(input);
    }

   private:
    ReplayDriver& replay_;
  };
  Closes closes_{*this};

  Recording recording_;
  RecordingCursor cursor_{recording_};
  bool paced_;
  uint32_t current_ = 0;
  bool ended_ = false;
  bool recordedClose_ = false;
  std::string recordedSignal_;
  bool ranOut_ = false;
  std::string divergence_;
  bool pacingStarted_ = false;
  uint32_t firstRecorded_ = 0;
  uint32_t firstReal_ = 0;
};

}  // namespace platform
