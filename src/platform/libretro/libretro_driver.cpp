// The libretro core's driver: the game's clock, the turns of the two threads, and the
// frontend's pad and pointer as the stylus.
#include "platform/libretro/libretro_driver.h"

#include <algorithm>

namespace platform::libretro {

NativePoint PointerToNative(int32_t pointerX, int32_t pointerY) {
  // -0x7fff is the picture's first pixel's edge and 0x7fff its last pixel's far edge.
  constexpr int64_t kSpan = 2 * 0x7fff + 1;
  const int64_t px = std::clamp<int64_t>(pointerX, -0x7fff, 0x7fff) + 0x7fff;
  const int64_t py = std::clamp<int64_t>(pointerY, -0x7fff, 0x7fff) + 0x7fff;
  const auto landscapeX = static_cast<int32_t>(px * kPictureWidth / kSpan);
  const auto landscapeY = static_cast<int32_t>(py * kPictureHeight / kSpan);
  // The picture is the native screen turned a quarter turn counterclockwise.
  return NativePoint{kNativeWidth - 1 - landscapeY, landscapeX};
}

uint32_t FrameEnd(uint64_t frame) { return static_cast<uint32_t>((frame + 1) * 1000 / 60); }

std::vector<HostInput> StylusFromFrontend::Take(const FrontendInput& input) {
  Source source = Source::None;
  NativePoint at{0, 0};
  if (input.pointerPressed) {
    source = Source::Pointer;
    at = PointerToNative(input.pointerX, input.pointerY);
  } else if (input.select) {
    source = Source::Select;
    at = kQuitPoint;
  } else if (input.start) {
    source = Source::Start;
    at = kNewGamePoint;
  } else if (input.a) {
    source = Source::A;
    at = kNewGamePoint;
  } else if (input.b) {
    source = Source::B;
    at = kClimbPoint;
  }

  std::vector<HostInput> out;
  const auto stylus = [&out](HostInput::Kind kind, NativePoint point) {
    out.push_back(HostInput{.kind = kind, .x = point.x, .y = point.y});
  };
  if (source_ != Source::None && source != source_) {
    stylus(HostInput::Kind::StylusUp, at_);
  }
  if (source != Source::None && source != source_) {
    stylus(HostInput::Kind::StylusDown, at);
  } else if (source != Source::None && at != at_) {
    stylus(HostInput::Kind::StylusMove, at);
  }
  source_ = source;
  if (source != Source::None) at_ = at;
  return out;
}

// The frontend runs the core only while it has the player's attention: a paused frontend
// simply stops calling retro_run, so the game's window is the foreground one throughout (the
// driver starts in the foreground, as every driver does unless it says otherwise).
LibretroDriver::LibretroDriver() = default;

LibretroDriver::~LibretroDriver() { Stop(); }

void LibretroDriver::WaitForTurn() {
  std::unique_lock lock(mutex_);
  turn_ = Turn::Game;
  changed_.notify_all();
  changed_.wait(lock, [this] { return turn_ == Turn::Frontend; });
}

void LibretroDriver::WaitForFrontendTurn() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return turn_ == Turn::Frontend; });
}

void LibretroDriver::HandBack() {
  std::unique_lock lock(mutex_);
  turn_ = Turn::Frontend;
  changed_.notify_all();
  changed_.wait(lock, [this] { return turn_ == Turn::Game; });
}

void LibretroDriver::Finish(int result) {
  std::lock_guard lock(mutex_);
  result_ = result;
  running_ = false;
  turn_ = Turn::Frontend;
  changed_.notify_all();
}

bool LibretroDriver::RunFrame(const FrontendInput& input) {
  if (!running_) return false;
  input_ = input;
  WaitForTurn();
  ++frames_;
  return running_;
}

void LibretroDriver::Stop() {
  if (running_) {
    stopping_ = true;
    WaitForTurn();
  }
  if (thread_.joinable()) thread_.join();
}

bool LibretroDriver::FeedFrameInput() {
  if (stopping_) {
    if (!InputClosed()) Feed(HostInput{.kind = HostInput::Kind::Close});
    return true;
  }
  const std::vector<HostInput> inputs = stylus_.Take(input_);
  for (const HostInput& input : inputs) {
    // A closed window gets no more input.
    if (InputClosed()) break;
    Feed(input);
  }
  return !inputs.empty();
}

void LibretroDriver::Poll() {
  if (!started_) {
    // The game's first wait for input: the first frame's input is due at tick 0, and when
    // there is some the clock stays there for the game to take it, as a headless script's
    // events at 0 do.
    started_ = true;
    HandBack();
    if (FeedFrameInput()) return;
  }
  ++tick_;
  if (!stopping_ && tick_ == FrameEnd(frames_)) {
    HandBack();
    FeedFrameInput();
  }
}

void LibretroDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  // The core keeps the last frame (platform/frames.h); retro_run shows it.
  (void)pixels;
  (void)width;
  (void)height;
}

void LibretroDriver::Raise() {
  // Coming to the front gives the window focus back, as a window manager would.
  Feed(HostInput{.kind = HostInput::Kind::FocusGained});
}

}  // namespace platform::libretro
