// The driver of the libretro core. The game's WinMain runs on a thread of its own and the
// frontend's thread takes turns with it: retro_run hands the game the turn, with the pad and
// pointer as the frontend read them, and the game hands it back from Poll once its clock has
// moved on by one 60th of a second. Only one of the two threads runs at any time, so the game
// sees what a headless run shows it: each pass of its loop a tick one more than the last, the
// input of a frame at the tick the frame starts. Nothing reads the real clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/driver.h"
#include "platform/input.h"
#include "platform/landscape.h"

namespace platform::libretro {

// The native screen and the landscape picture the frontend shows.
using ::platform::kNativeHeight;
using ::platform::kNativeWidth;
constexpr int kPictureWidth = kLandscapeWidth;
constexpr int kPictureHeight = kLandscapeHeight;

// What the frontend reported for one frame: the pointer over the landscape picture, in the
// frontend's units (-0x7fff..0x7fff across it), and the pad's buttons that stand for taps.
struct FrontendInput {
  bool pointerPressed = false;
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  bool a = false;
  bool b = false;
  bool start = false;
  bool select = false;

  bool operator==(const FrontendInput&) const = default;
};

// Where each pad button puts the stylus on the native screen, the points of every target's pad
// mapping (platform/input.h): A and Start on "New Game", B between the two buttons of the menu
// (a climb that never taps one), Select on "Quit".
using ::platform::kClimbPoint;
using ::platform::kNewGamePoint;
using ::platform::kQuitPoint;
using ::platform::NativePoint;

// The frontend's pointer units over the landscape picture to the native pixel under it.
NativePoint PointerToNative(int32_t pointerX, int32_t pointerY);

// The clock's value, in milliseconds after the start, at the end of frame number frame (from
// 0): frame n ends at floor((n + 1) * 1000 / 60), so 60 frames make exactly one second.
uint32_t FrameEnd(uint64_t frame);

// Turns the frontend's input of each frame into host input for the translator: the stylus goes
// down where the source of highest rank that is pressed puts it (the pointer, then Select,
// Start, A, B), moves with the pointer, and is lifted when nothing is pressed; a change of
// source lifts it and puts it down again, so that each button press is a tap of its own.
class StylusFromFrontend {
 public:
  std::vector<HostInput> Take(const FrontendInput& input);

 private:
  enum class Source { None, Pointer, Select, Start, A, B };
  Source source_ = Source::None;
  NativePoint at_{0, 0};
};

class LibretroDriver final : public Driver {
 public:
  LibretroDriver();
  ~LibretroDriver() override;
  LibretroDriver(const LibretroDriver&) = delete;
  LibretroDriver& operator=(const LibretroDriver&) = delete;

  // Starts the game on its thread (body: WinMain and what surrounds it) and waits until it
  // first asks for input or ends.
  template <typename Body>
  void Start(Body body) {
    running_ = true;
    {
      std::lock_guard lock(mutex_);
      turn_ = Turn::Game;
    }
    thread_ = std::thread([this, body] {
      const int result = body();
      Finish(result);
    });
    // The game has the turn already: only wait for it to come back (the game may have handed
    // it back before this thread gets here).
    WaitForFrontendTurn();
  }

  // One frame: the game plays until the clock reaches the frame's end, its input fed at the
  // frame's first tick. False once the game has ended (then nothing happens).
  bool RunFrame(const FrontendInput& input);

  // Ends a game still running as closing its window does, and waits for the thread.
  void Stop();

  bool Running() const { return running_; }
  int Result() const { return result_; }
  uint64_t Frames() const { return frames_; }

  // Driver, on the game's thread.
  uint32_t Ticks() override { return tick_; }
  void Poll() override;
  void PresentFrame(const uint16_t* pixels, int width, int height) override;
  void Raise() override;
  bool SingleInstance() const override { return false; }

 private:
  enum class Turn { Frontend, Game };
  void HandBack();             // game thread: give the turn to the frontend and wait for it back
  void WaitForTurn();          // frontend thread: give the turn to the game and wait for it back
  void WaitForFrontendTurn();  // frontend thread: wait until the game hands the turn back
  void Finish(int result);
  // The one place input reaches the translator: the frame's input, at the frame's first tick.
  // True when it fed anything.
  bool FeedFrameInput();

  std::mutex mutex_;
  std::condition_variable changed_;
  Turn turn_ = Turn::Frontend;
  std::thread thread_;

  bool running_ = false;
  bool stopping_ = false;
  bool started_ = false;  // the game has asked for input once
  int result_ = 0;
  uint32_t tick_ = 0;
  uint64_t frames_ = 0;  // frames run
  FrontendInput input_;
  StylusFromFrontend stylus_;
};

}  // namespace platform::libretro
