// The window-less driver: host events at virtual ticks go through the input translator, as the
// window's do. Nothing here reads the real clock, so the same schedule gives the same run.
#include "platform/headless/headless_driver.h"

#include <algorithm>
#include <cstdio>

#include "platform/frames.h"

namespace platform {

HeadlessDriver::HeadlessDriver(uint32_t startTick, uint32_t stepPerPoll)
    : startTick_(startTick), tick_(startTick), stepPerPoll_(stepPerPoll) {}

void HeadlessDriver::SetForeground(bool foreground) {
  foreground_ = foreground;
  SetInputActive(foreground);
}

void HeadlessDriver::Schedule(uint32_t tick, HostEvent event) {
  Pending pending{tick - startTick_, nextOrder_++, std::move(event)};
  auto later = std::upper_bound(
      pending_.begin(), pending_.end(), pending, [](const Pending& a, const Pending& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
      });
  pending_.insert(later, std::move(pending));
}

void HeadlessDriver::Poll() {
  const bool due = !InputClosed() && !pending_.empty() && pending_.front().offset <= Elapsed();
  if (!due) tick_ += stepPerPoll_;
  FireDue();
  if (!InputClosed() && timeLimit_ != 0 && Elapsed() >= timeLimit_) {
    Feed(HostInput{.kind = HostInput::Kind::Close});
  }
}

void HeadlessDriver::FireDue() {
  const uint32_t now = Elapsed();
  size_t count = 0;
  while (count < pending_.size() && pending_[count].offset <= now) ++count;
  std::vector<Pending> batch(std::make_move_iterator(pending_.begin()),
                             std::make_move_iterator(pending_.begin() + count));
  pending_.erase(pending_.begin(), pending_.begin() + count);
  for (const Pending& p : batch) {
    // A closed window gets no more input.
    if (InputClosed()) break;
    Fire(p.event);
  }
}

void HeadlessDriver::Fire(const HostEvent& event) {
  if (const auto* shot = std::get_if<Screenshot>(&event)) {
    std::string error;
    if (!SaveLastFrame(shot->path, error)) {
      std::fprintf(stderr, "tanvek: %s\n", error.c_str());
      screenshotFailed_ = true;
    }
    return;
  }
  Feed(std::get<HostInput>(event));
}

void HeadlessDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  ++frameCount_;
}

void HeadlessDriver::Raise() {
  ++raises_;
  // Coming to the front gives the window focus back, as the host's window manager would.
  Feed(HostInput{.kind = HostInput::Kind::FocusGained});
}

}  // namespace platform
