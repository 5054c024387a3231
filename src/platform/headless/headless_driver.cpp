// The window-less driver: host events at virtual ticks become the messages the SDL driver
// posts for the same input, frames are kept and hashed. Nothing here reads the real clock, so
// the same schedule gives the same run.
#include "platform/headless/headless_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/landscape.h"

namespace platform {

namespace {

HostEvent Event(HostEvent::Kind kind) {
  HostEvent event;
  event.kind = kind;
  return event;
}

int32_t Clamp(int32_t value, uint32_t size) {
  const int32_t last = size > 0 ? static_cast<int32_t>(size - 1) : 0;
  return std::clamp(value, int32_t{0}, last);
}

LPARAM Position(int32_t x, int32_t y) {
  const GXDisplayProperties& screen = Screen().properties;
  const int32_t cx = Clamp(x, screen.cxWidth);
  const int32_t cy = Clamp(y, screen.cyHeight);
  return static_cast<LPARAM>((cx & 0xFFFF) | ((cy & 0xFFFF) << 16));
}

uint64_t Fnv1a(const uint16_t* pixels, size_t count) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < count; ++i) {
    // Low byte first, whatever the host's byte order.
    hash = (hash ^ (pixels[i] & 0xFFu)) * 1099511628211ull;
    hash = (hash ^ (pixels[i] >> 8)) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

HeadlessDriver::HeadlessDriver(uint32_t startTick, uint32_t stepPerPoll)
    : startTick_(startTick), tick_(startTick), stepPerPoll_(stepPerPoll) {}

void HeadlessDriver::Schedule(uint32_t tick, HostEvent event) {
  Pending pending{tick - startTick_, nextOrder_++, std::move(event)};
  auto later = std::upper_bound(
      pending_.begin(), pending_.end(), pending, [](const Pending& a, const Pending& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
      });
  pending_.insert(later, std::move(pending));
}

void HeadlessDriver::Poll() {
  const bool due = !closed_ && !pending_.empty() && pending_.front().offset <= Elapsed();
  if (!due) tick_ += stepPerPoll_;
  FireDue();
  if (!closed_ && timeLimit_ != 0 && Elapsed() >= timeLimit_) Fire(Event(HostEvent::Kind::Close));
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
    if (closed_) break;
    Fire(p.event);
  }
}

void HeadlessDriver::PostKey(bool down, uint32_t key) {
  // Alt itself, keys held with Alt, and F10 are system keys, as Win32 reports them.
  const bool system = key == VK_F10 || key == VK_MENU || altHeld_;
  if (key == VK_MENU) altHeld_ = down;
  // Repeat count 1; a release also has the previous-state and transition bits set.
  const LPARAM flags = down ? 1 : (LPARAM{1} | (LPARAM{1} << 30) | (LPARAM{1} << 31));
  UINT message;
  if (down) {
    message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  } else {
    message = system ? WM_SYSKEYUP : WM_KEYUP;
  }
  PostHostMessage(message, key, flags);
}

void HeadlessDriver::Fire(const HostEvent& event) {
  switch (event.kind) {
    case HostEvent::Kind::StylusDown:
      stylusHeld_ = true;
      PostHostMessage(WM_LBUTTONDOWN, MK_LBUTTON, Position(event.x, event.y));
      break;
    case HostEvent::Kind::StylusUp:
      stylusHeld_ = false;
      PostHostMessage(WM_LBUTTONUP, 0, Position(event.x, event.y));
      break;
    case HostEvent::Kind::StylusMove:
      PostHostMessage(WM_MOUSEMOVE, stylusHeld_ ? MK_LBUTTON : 0, Position(event.x, event.y));
      break;
    case HostEvent::Kind::KeyDown:
      PostKey(true, event.key);
      break;
    case HostEvent::Kind::KeyUp:
      PostKey(false, event.key);
      break;
    case HostEvent::Kind::FocusLost:
      foreground_ = false;
      PostHostMessage(WM_ACTIVATE, WA_INACTIVE, 0);
      PostHostMessage(WM_KILLFOCUS, 0, 0);
      break;
    case HostEvent::Kind::FocusGained:
      foreground_ = true;
      PostHostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
      PostHostMessage(WM_SETFOCUS, 0, 0);
      break;
    case HostEvent::Kind::Close:
      // The device's default window procedure posted no quit message when the window was
      // closed, leaving a process without a window spinning; a closed host window ends the run.
      closed_ = true;
      PostQuitMessage(0);
      break;
    case HostEvent::Kind::Screenshot: {
      std::string error;
      if (!SaveScreenshot(event.path, error)) std::fprintf(stderr, "tanvek: %s\n", error.c_str());
      break;
    }
  }
}

void HeadlessDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width) * height;
  ++frameCount_;
  // Most passes present the frame they presented before; comparing is cheaper than hashing.
  if (!hashes_.empty() && width == width_ && height == height_ &&
      std::memcmp(latest_.data(), pixels, count * sizeof(uint16_t)) == 0) {
    hashes_.push_back(hashes_.back());
    return;
  }
  latest_.assign(pixels, pixels + count);
  width_ = width;
  height_ = height;
  hashes_.push_back(Fnv1a(pixels, count));
}

bool HeadlessDriver::SaveScreenshot(const std::string& path, std::string& error) const {
  return WriteLandscapePng(path, frameCount_ > 0 ? latest_.data() : nullptr, width_, height_,
                           error);
}

void HeadlessDriver::Raise() {
  ++raises_;
  // Coming to the front gives the window focus back, as the host's window manager would.
  if (!foreground_ && !closed_) Fire(Event(HostEvent::Kind::FocusGained));
}

}  // namespace platform
