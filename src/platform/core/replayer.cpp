// The replayer: hands out the recording's ticks and feeds its input where the run asks for them,
// and notes where the run leaves it.
#include "platform/replayer.h"

#include <utility>

namespace platform {

ReplayDriver::ReplayDriver(Recording recording, Driver& inner, bool paced)
    : DriverInFront(inner), recording_(std::move(recording)), paced_(paced) {}

void ReplayDriver::Connect(InputSink& sink) {
  Driver::Connect(sink);
  inner_.Connect(closes_);
}

RecordingCursor::Next ReplayDriver::Settle() {
  RecordingCursor::Next next = cursor_.Settle();
  while (next == RecordingCursor::Next::Input) {
    FeedRecorded(cursor_.TakeInput());
    next = cursor_.Settle();
  }
  return next;
}

void ReplayDriver::FeedRecorded(const HostInput& input) {
  if (input.kind == HostInput::Kind::Close && !recordedClose_) {
    recordedClose_ = true;
    recordedSignal_ = input.signalName;
  }
  Feed(input);
}

void ReplayDriver::Diverge(const char* wanted) {
  if (ended_) return;
  ended_ = true;
  // A window closed from outside the recording (the player, a signal) ends the replay where it
  // stands: the passes the game makes on its way out follow no recording.
  if (InputClosed() && !recordedClose_) return;
  if (const int line = cursor_.Line(); line != 0) {
    divergence_ =
        "the run left the recording at line " + std::to_string(line) + ": it asked for " + wanted;
  } else {
    ranOut_ = true;
  }
  // Out of recording: the window closes.
  Feed(HostInput{.kind = HostInput::Kind::Close});
}

std::string ReplayDriver::Ending() const {
  if (!divergence_.empty()) return "diverged";
  if (recordedClose_) return recordedSignal_.empty() ? "close" : "close signal " + recordedSignal_;
  if (ranOut_) return "end of recording";
  if (InputClosed()) return "closed from outside";
  return "quit";
}

uint32_t ReplayDriver::Ticks() {
  if (ended_) return current_;
  switch (Settle()) {
    case RecordingCursor::Next::End:
      Diverge("a tick count");
      return current_;
    case RecordingCursor::Next::Tick:
      break;
    default:
      Diverge("a tick count where it polled the host");
      return current_;
  }
  current_ += cursor_.TakeTick();
  Wait(current_);
  return current_;
}

void ReplayDriver::Poll() {
  if (ended_) return;
  switch (Settle()) {
    case RecordingCursor::Next::End:
      Diverge("a poll of the host");
      return;
    case RecordingCursor::Next::Poll:
      break;
    default:
      Diverge("a poll of the host where it had a tick count");
      return;
  }
  if (cursor_.TakePoll()) {
    // The input that came with this poll.
    while (cursor_.InputFollows()) FeedRecorded(cursor_.TakeInput());
  }
}

void ReplayDriver::Wait(uint32_t tick) {
  if (!paced_) return;
  if (!pacingStarted_) {
    pacingStarted_ = true;
    firstRecorded_ = tick;
    firstReal_ = inner_.Ticks();
    return;
  }
  const uint32_t due = tick - firstRecorded_;
  // The inner driver's poll waits for its next millisecond and lets the player close the
  // window, which ends the wait.
  while (static_cast<uint32_t>(inner_.Ticks() - firstReal_) < due && !InputClosed()) {
    inner_.PollBriefly();
  }
}

}  // namespace platform
