// The driver contract: what a driver implements, and what it may call of the platform core
// (which keeps the state Win32 keeps: queue, windows, GDI objects, the emulated GAPI screen),
// besides reading the last frame (platform/frames.h). A driver supplies what only a host can:
// time, input, a place to show frames, a way to raise the window. Its input goes down into the
// sink it is handed (platform/input.h); what it is fed into beyond that, the translator or a
// recorder or a replay in front of it, the driver cannot tell. The hooks for tests are in
// platform/testing.h.
#pragma once

#include <cstdint>

#include "platform/gx.h"
#include "platform/input.h"
#include "platform/wince.h"

namespace platform {

class Driver {
 public:
  virtual ~Driver() = default;

  // Milliseconds since some start, wrapping at 32 bits (GetTickCount).
  virtual uint32_t Ticks() = 0;

  // Called by PeekMessageW when the thread's queue is empty: feed pending host events to the
  // sink (Feed). A driver may pace the loop here; the core never waits itself.
  virtual void Poll() = 0;
  // The same, returning by the next millisecond of Ticks() at the latest: for a caller that
  // keeps time itself and polls until a tick it waits for has come, where a driver's own pacing
  // might sleep past it.
  virtual void PollBriefly() { Poll(); }

  // Hands the driver the sink for its input. SetDriver gives it the translator's; a driver in
  // front of another gives that one a sink of its own. Input fed before is dropped.
  virtual void Connect(InputSink& sink) { sink_ = &sink; }
  // Whether the window is the foreground window when the run starts; SetDriver sets the
  // translator's state from it. A fresh process has its one window in the foreground; a real
  // window only becomes it when the window system says so, which comes as input.
  virtual bool StartsInForeground() const { return true; }

  // The game's main window was created, shown with a show-window code, or set full screen.
  virtual void WindowCreated(HWND window) { (void)window; }
  virtual void WindowShown(int showCommand) { (void)showCommand; }

  // GXEndDraw: one finished frame, width x height RGB565 pixels, packed rows, in the screen's
  // native portrait orientation.
  virtual void PresentFrame(const uint16_t* pixels, int width, int height) = 0;

  // Bring the game's window to the front (SetForegroundWindow, also from a second instance).
  // Whether the window is the foreground window is the input translator's to say: a driver
  // feeds focus changes as input.
  virtual void Raise() = 0;

  // Whether the run is the one instance of the game: its main window claims the single-instance
  // place, and a start that finds the place taken brings the running game forward instead. A
  // window is; a run without one (a headless script, a headless replay) plays beside the
  // player's window, neither claiming the place nor looking for who holds it.
  virtual bool SingleInstance() const { return true; }

 protected:
  // Input of the host, into the sink.
  void Feed(const HostInput& input) {
    if (sink_ != nullptr) sink_->Take(input);
  }

 private:
  InputSink* sink_ = nullptr;
};

// A driver standing in front of another: the window, the frames and raising go to the one
// underneath, and so does the sink, unless the driver in front puts one of its own between.
class DriverInFront : public Driver {
 public:
  explicit DriverInFront(Driver& inner) : inner_(inner) {}
  void Connect(InputSink& sink) override {
    Driver::Connect(sink);
    inner_.Connect(sink);
  }
  bool StartsInForeground() const override { return inner_.StartsInForeground(); }
  void WindowCreated(HWND window) override { inner_.WindowCreated(window); }
  void WindowShown(int showCommand) override { inner_.WindowShown(showCommand); }
  void PresentFrame(const uint16_t* pixels, int width, int height) override {
    inner_.PresentFrame(pixels, width, height);
  }
  void Raise() override { inner_.Raise(); }
  bool SingleInstance() const override { return inner_.SingleInstance(); }

 protected:
  Driver& inner_;
};

// The driver in use; not owned. Null means no host: no ticks, no events, frames dropped. A
// driver set is connected to the translator and its start in the foreground or not is taken.
void SetDriver(Driver* driver);
Driver* CurrentDriver();

// The first window created in this process, or null.
HWND MainWindow();

// The instance handle that main() passes to WinMain. GetModuleFileNameW takes it, like null,
// as the executable.
HINSTANCE ProcessInstance();

}  // namespace platform
