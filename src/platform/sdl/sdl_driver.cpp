// The desktop driver over SDL2. The core's main loop never waits, so the pacing lives here:
// Poll ends each pass of the loop at the millisecond where the next one is due, and
// PresentFrame puts a frame on the screen no more often than the display refreshes. A pass is
// due at the next millisecond of the tick counter, except where nothing can change sooner:
// after the picture changed, the game's next step is 7 ms away, and a picture still for a
// while waits for input. The sleep wakes for the window system's events, so input is taken
// as it comes, and every step comes at the tick it would come at with a pass every
// millisecond.
//
// Frames go to the window's own surface, turned and scaled here by whole numbers, and only
// what changed is handed to the window system. An SDL renderer would do the scaling, but
// without a graphics card (a software GL, a virtual X server) it spends several times the
// whole game's time on it; writing the scaled pixels once and handing them to the window
// system is cheap everywhere.
#include "platform/sdl/sdl_driver.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/frames.h"
#include "platform/input.h"
#include "platform/landscape.h"
#include "platform/sdl/window_mapping.h"
#include "platform/sdl/window_system.h"

namespace platform {
namespace {

using sdl::NativePoint;
using sdl::Viewport;

constexpr char kWindowTitle[] = "Tanvek";
constexpr int kDefaultRefreshHz = 60;
// Frames that stop changing (menu, explosion, pause) are still shown this long after their
// last change; while playing, a new frame comes every step and is shown right after it.
constexpr uint32_t kSettleMs = 8;
// How long a window shown before the game's first frame waits for it before it is painted black.
constexpr uint32_t kFirstFrameWaitMs = 50;
// The game changes its picture on input, at a step (at most one in 7 ms: more than 6 since the
// last) and at an explosion frame (more than 30 ms apart). So after a change the loop may sleep
// until the next step could come, waking for input; and a picture unchanged for longer than
// any of the game's animations is still until input comes, when passes can be few.
constexpr uint32_t kStepMs = 7;
constexpr uint32_t kQuietMs = 100;
constexpr uint32_t kQuietPassMs = 16;

// Signals that end the run as closing the window does: SIGINT (Ctrl+C), SIGTERM (a polite
// kill, a session ending) and SIGHUP (the terminal it was started from closed). The handler
// only notes the signal; the next poll closes the window, so the run ends as "Quit" ends it:
// the log finished, the single-instance socket removed, the screenshot written. SIGQUIT keeps
// its default, an immediate end with a core dump: it is the user's way (Ctrl+\) to stop a game
// that no longer polls and to get a picture of where it hung, which a polite close could give
// neither; the next start takes over the socket it leaves.
#ifdef SIGHUP
constexpr int kCloseSignals[] = {SIGHUP, SIGINT, SIGTERM};
#else
// Windows has no SIGHUP; its C runtime raises SIGINT for Ctrl+C and Ctrl+Break in the console
// the game was started from.
constexpr int kCloseSignals[] = {SIGINT, SIGTERM};
#endif
volatile std::sig_atomic_t pendingSignal = 0;

void NoteCloseSignal(int number) { pendingSignal = number; }

const char* SignalName(int number) {
  switch (number) {
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
    case SIGINT:
      return "SIGINT";
    default:
      return "SIGTERM";
  }
}

// Installs the handler for each close signal that has its default action; one that the game
// was started with ignored (nohup, a background job) stays ignored. Restore puts back what was.
class CloseSignals {
 public:
#ifdef _WIN32
  // The C runtime's signal(), which has no sigaction: a handler set there serves one signal,
  // which is all a close needs.
  CloseSignals() {
    for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
      previous_[i] = std::signal(kCloseSignals[i], NoteCloseSignal);
      if (previous_[i] == SIG_ERR) continue;
      if (previous_[i] != SIG_DFL) {
        std::signal(kCloseSignals[i], previous_[i]);
        continue;
      }
      installed_[i] = true;
    }
  }
  ~CloseSignals() {
    for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
      if (installed_[i]) std::signal(kCloseSignals[i], previous_[i]);
    }
  }
#else
  CloseSignals() {
    for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
      struct sigaction current {};
      if (sigaction(kCloseSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
          (current.sa_flags & SA_SIGINFO) != 0) {
        continue;
      }
      struct sigaction action {};
      action.sa_handler = NoteCloseSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      installed_[i] = sigaction(kCloseSignals[i], &action, &previous_[i]) == 0;
    }
  }
  ~CloseSignals() {
    for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
      if (installed_[i]) sigaction(kCloseSignals[i], &previous_[i], nullptr);
    }
  }
#endif
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // The signal that arrived since the last call, or 0.
  static int Take() {
    const int number = pendingSignal;
    if (number != 0) pendingSignal = 0;
    return number;
  }

 private:
#ifdef _WIN32
  void (*previous_[std::size(kCloseSignals)])(int) = {};
#else
  struct sigaction previous_[std::size(kCloseSignals)]{};
#endif
  bool installed_[std::size(kCloseSignals)] = {};
};

class SdlDriver final : public Driver {
 public:
  SdlDriver(std::unique_ptr<CloseSignals> signals, SDL_Window* window, int scale, bool fullscreen);
  ~SdlDriver() override;

  uint32_t Ticks() override {
    handedTick_ = SDL_GetTicks();
    return handedTick_;
  }
  void Poll() override;
  void PollBriefly() override;
  // The window is not the foreground window until the window system shows and focuses it.
  bool StartsInForeground() const override { return false; }
  void WindowCreated(HWND window) override;
  void WindowShown(int showCommand) override;
  void PresentFrame(const uint16_t* pixels, int width, int height) override;
  void Raise() override;

 private:
  enum class StylusOwner { None, Mouse, Finger };

  bool HandleEvent(const SDL_Event& event);
  bool HandleWindowEvent(const SDL_WindowEvent& event);
  bool HandleKey(const SDL_KeyboardEvent& event);
  void UpdateActivation();
  void ToggleFullscreen();
  void Show();
  void UpdateRefreshInterval();

  // The picture's size: the latest frame's (the core keeps it, LastFrame) turned to landscape.
  int PictureWidth() const { return haveFrame_ ? LastFrame().height : sdl::kLandscapeWidth; }
  int PictureHeight() const { return haveFrame_ ? LastFrame().width : sdl::kLandscapeHeight; }
  NativePoint WindowPointToNative(double windowX, double windowY) const;
  NativePoint FingerToNative(float normalizedX, float normalizedY) const;
  void FeedStylus(HostInput::Kind kind, NativePoint point);

  // Presentation.
  void MaybeShow(bool justChanged);
  void Render();
  bool DrawPicture(SDL_Surface* surface, const Viewport& viewport,
                   const std::vector<uint16_t>& picture, const std::vector<uint16_t>* previous);
  void UpdatePalette(const SDL_PixelFormat* format);

  // Pacing.
  bool PumpHostEvents();
  uint32_t NextPassTick(uint32_t tick) const;
  bool WaitForNextPass();
  bool Sleep(double counts);
  uint64_t Now() const { return SDL_GetPerformanceCounter(); }
  uint64_t MsToCounts(double ms) const { return static_cast<uint64_t>(ms * countsPerMs_); }

  void WriteStats() const;

  std::unique_ptr<CloseSignals> signals_;
  SDL_Window* window_;
  uint32_t windowId_;
  int scale_;
  bool startFullscreen_;
  bool brief_ = false;  // in PollBriefly
  bool fullscreen_ = false;
  // Full screen made here, by covering the display with the window (a bare X server), and the
  // window's place and size to go back to.
  bool ownFullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};

  // Window state, as the window system last told it.
  bool showRequested_ = false;
  bool shown_ = false;
  bool focused_ = false;
  bool minimised_ = false;
  bool active_ = false;  // what the translator was last told

  StylusOwner stylus_ = StylusOwner::None;  // which device holds the stylus down
  SDL_FingerID finger_ = 0;

  // Whether a frame has been handed over, and the latest one's landscape picture.
  bool haveFrame_ = false;
  std::vector<uint16_t> landscape_;
  bool unshown_ = false;     // the latest frame has not been put on the screen yet
  bool needRedraw_ = false;  // the window lost its contents (exposed, resized)
  // The landscape picture the window surface holds, and whether it holds it.
  std::vector<uint16_t> shownPicture_;
  bool surfaceHolds_ = false;
  // What the last drawing changed, when it drew only the changes, and the same in window pixels.
  bool partial_ = false;
  std::vector<sdl::PictureRect> changed_;
  std::vector<SDL_Rect> updateRects_;
  // The window surface's value for each RGB565 colour, for its pixel format.
  std::vector<uint32_t> palette_;
  uint32_t paletteFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  // The letterbox was painted for this surface and viewport.
  SDL_Surface* paintedSurface_ = nullptr;
  int paintedWidth_ = 0;
  int paintedHeight_ = 0;
  uint64_t lastChange_ = 0;
  uint64_t lastShow_ = 0;
  bool everShown_ = false;
  uint64_t shownAt_ = 0;  // when the window was last shown
  uint64_t showInterval_ = 0;

  // Pacing: the performance counter at a change of SDL_GetTicks, which marks the grid of its
  // millisecond boundaries.
  double countsPerMs_;
  uint64_t gridAnchor_ = 0;
  bool probeGrid_ = false;
  uint32_t lastPassTick_ = 0;
  sdl::HostEventWait events_;
  bool inputSinceWait_ = false;  // input was posted since the last wait: its frame is due
  uint32_t handedTick_ = 0;      // the count the game was handed last
  uint32_t changeTick_ = 0;      // the count handed before the latest change of the picture
  bool everChanged_ = false;

  // Figures for TANVEK_STATS (a file written at exit, for benchmarks). While the game is
  // played each step changes the picture, so the gaps between changed frames under 20 ms
  // are the step times (the explosion changes it every 31 ms or more).
  uint64_t started_;
  uint64_t firstPoll_ = 0;
  uint64_t lastPoll_ = 0;
  uint64_t polls_ = 0;
  uint64_t skippedTicks_ = 0;  // passes that found more than one millisecond gone
  uint64_t frames_ = 0;
  uint64_t changedFrames_ = 0;
  uint64_t lastChangedAt_ = 0;
  bool stats_ = false;       // TANVEK_STATS is set: the figures below are wanted
  uint64_t steps_ = 0;       // gaps between changed frames under 20 ms
  uint64_t stepCounts_ = 0;  // their sum
  std::clock_t lastChangedCpu_ = 0;
  std::clock_t stepCpu_ = 0;  // the process's CPU time over those gaps: its cost while playing
  uint64_t lateSteps_ = 0;    // those of 7.5 ms or more
  uint64_t screenPresents_ = 0;
  uint64_t renderCounts_ = 0;  // time spent putting frames on the screen
  uint64_t raises_ = 0;
  int64_t firstFrameNs_ = 0;  // CLOCK_MONOTONIC when the game's first frame was handed over
};

SdlDriver::SdlDriver(std::unique_ptr<CloseSignals> signals, SDL_Window* window, int scale,
                     bool fullscreen)
    : signals_(std::move(signals)),
      window_(window),
      windowId_(SDL_GetWindowID(window)),
      scale_(scale),
      startFullscreen_(fullscreen),
      countsPerMs_(static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0),
      events_(window),
      started_(SDL_GetPerformanceCounter()) {
  const char* statsPath = std::getenv("TANVEK_STATS");
  stats_ = statsPath != nullptr && *statsPath != '\0';
  UpdateRefreshInterval();
  // Frames are drawn when they change.
  TrackFrameChanges(true);
  // Find where the millisecond boundaries of SDL_GetTicks fall on the performance counter
  // (the two read the same clock), so that Poll can sleep up to the next one. A change of the
  // count is at most two milliseconds away.
  const uint32_t first = SDL_GetTicks();
  while (SDL_GetTicks() == first) {
  }
  gridAnchor_ = Now();
  lastPassTick_ = SDL_GetTicks();
}

SdlDriver::~SdlDriver() {
  WriteStats();
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlDriver::UpdateRefreshInterval() {
  SDL_DisplayMode mode;
  int hz = kDefaultRefreshHz;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  showInterval_ = MsToCounts(1000.0 / hz);
}

void SdlDriver::WindowCreated(HWND window) {
  (void)window;
  Show();
}

void SdlDriver::WindowShown(int showCommand) {
  if (showCommand == SW_HIDE) {
    SDL_HideWindow(window_);
    return;
  }
  Show();
}

void SdlDriver::Show() {
  SDL_ShowWindow(window_);
  if (!showRequested_) {
    showRequested_ = true;
    if (startFullscreen_) ToggleFullscreen();
  }
  // A new window is the foreground window, as CreateWindow and ShowWindow make it on the
  // device; without a window manager nobody else would give it the keyboard focus.
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  needRedraw_ = true;
  MaybeShow(false);
}

void SdlDriver::Raise() {
  ++raises_;
  // Only a minimised window is restored: bringing a window forward keeps it maximised.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
}

void SdlDriver::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  needRedraw_ = true;
  if (fullscreen_) {
    ownFullscreen_ = !sdl::WindowSystemDoesFullscreen(window_);
    if (!ownFullscreen_) {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    // Nobody would resize the window for SDL's request, while SDL would take the window for
    // the display's size: make it that size, borderless, over the whole display.
    SDL_Rect bounds{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
      fullscreen_ = false;
      return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    return;
  }
  if (!ownFullscreen_) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  ownFullscreen_ = false;
  SDL_SetWindowBordered(window_, SDL_TRUE);
  SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
  SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
}

void SdlDriver::UpdateActivation() {
  const bool active = focused_ && shown_ && !minimised_;
  if (active == active_) return;
  active_ = active;
  if (active) {
    Feed(HostInput{.kind = HostInput::Kind::FocusGained});
  } else {
    // Losing focus lifts a held stylus (the translator does it), whichever device held it.
    stylus_ = StylusOwner::None;
    Feed(HostInput{.kind = HostInput::Kind::FocusLost, .minimised = minimised_});
  }
}

NativePoint SdlDriver::WindowPointToNative(double windowX, double windowY) const {
  // The window surface has the window's size, in the same units as mouse positions.
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  return sdl::OutputToNative(
      windowX, windowY,
      sdl::FitLandscape(windowWidth, windowHeight, PictureWidth(), PictureHeight()));
}

NativePoint SdlDriver::FingerToNative(float normalizedX, float normalizedY) const {
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  return WindowPointToNative(static_cast<double>(normalizedX) * windowWidth,
                             static_cast<double>(normalizedY) * windowHeight);
}

void SdlDriver::FeedStylus(HostInput::Kind kind, NativePoint point) {
  Feed(HostInput{.kind = kind, .x = point.x, .y = point.y});
}

bool SdlDriver::HandleKey(const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  const bool down = event.type == SDL_KEYDOWN;
  const bool altKey = key == SDLK_LALT || key == SDLK_RALT;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0 || altKey;
  if (down && alt && event.repeat == 0 && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    ToggleFullscreen();
  }
  Feed(HostInput{.kind = down ? HostInput::Kind::KeyDown : HostInput::Kind::KeyUp,
                 .key = sdl::VirtualKeyFromSdl(key),
                 .alt = (event.keysym.mod & KMOD_ALT) != 0,
                 .repeat = event.repeat != 0});
  return true;
}

bool SdlDriver::HandleWindowEvent(const SDL_WindowEvent& event) {
  if (event.windowID != windowId_) return false;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Feed(HostInput{.kind = HostInput::Kind::Close});
      return true;
    case SDL_WINDOWEVENT_SHOWN:
      if (!shown_) shownAt_ = Now();
      shown_ = true;
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      shown_ = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      minimised_ = false;
      needRedraw_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      needRedraw_ = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // SDL makes a new window surface: paint it all.
      paintedSurface_ = nullptr;
      needRedraw_ = true;
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      UpdateRefreshInterval();
      break;
    default:
      break;
  }
  const bool wasActive = active_;
  UpdateActivation();
  return active_ != wasActive;
}

bool SdlDriver::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      Feed(HostInput{.kind = HostInput::Kind::Close});
      return true;
    case SDL_WINDOWEVENT:
      return HandleWindowEvent(event.window);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return HandleKey(event.key);
    case SDL_MOUSEBUTTONDOWN:
      // Touch comes as finger events; the mouse events SDL makes from it are left out.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
          stylus_ != StylusOwner::None) {
        return false;
      }
      stylus_ = StylusOwner::Mouse;
      FeedStylus(HostInput::Kind::StylusDown, WindowPointToNative(event.button.x, event.button.y));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
          stylus_ != StylusOwner::Mouse) {
        return false;
      }
      stylus_ = StylusOwner::None;
      FeedStylus(HostInput::Kind::StylusUp, WindowPointToNative(event.button.x, event.button.y));
      return true;
    case SDL_MOUSEMOTION:
      // A stylus moves only while it touches the screen: no hovering moves.
      if (event.motion.which == SDL_TOUCH_MOUSEID || stylus_ != StylusOwner::Mouse) return false;
      FeedStylus(HostInput::Kind::StylusMove, WindowPointToNative(event.motion.x, event.motion.y));
      return true;
    case SDL_FINGERDOWN:
      if (stylus_ != StylusOwner::None) return false;
      stylus_ = StylusOwner::Finger;
      finger_ = event.tfinger.fingerId;
      FeedStylus(HostInput::Kind::StylusDown, FingerToNative(event.tfinger.x, event.tfinger.y));
      return true;
    case SDL_FINGERUP:
      if (stylus_ != StylusOwner::Finger || event.tfinger.fingerId != finger_) return false;
      stylus_ = StylusOwner::None;
      FeedStylus(HostInput::Kind::StylusUp, FingerToNative(event.tfinger.x, event.tfinger.y));
      return true;
    case SDL_FINGERMOTION:
      if (stylus_ != StylusOwner::Finger || event.tfinger.fingerId != finger_) return false;
      FeedStylus(HostInput::Kind::StylusMove, FingerToNative(event.tfinger.x, event.tfinger.y));
      return true;
    default:
      return false;
  }
}

void SdlDriver::Poll() {
  if (polls_ == 0) firstPoll_ = Now();
  lastPoll_ = Now();
  ++polls_;
  bool posted = PumpHostEvents();
  MaybeShow(false);
  if (!posted && WaitForNextPass()) {
    // Woken by the window system: take what it has now, in this pass.
    posted = PumpHostEvents();
    MaybeShow(false);
  }
  if (posted) inputSinceWait_ = true;
}

void SdlDriver::PollBriefly() {
  brief_ = true;
  Poll();
  brief_ = false;
}

bool SdlDriver::PumpHostEvents() {
  bool posted = false;
  if (const int number = CloseSignals::Take(); number != 0) {
    Feed(HostInput{.kind = HostInput::Kind::Close, .signalName = SignalName(number)});
    posted = true;
  }
  // One pump, then everything it queued (SDL_PollEvent would pump again for every event).
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (HandleEvent(event)) posted = true;
  }
  return posted;
}

// Departure: the device's loop spun without pause, drawing the same frame again and again
// between steps; here a pass comes only when something can change (the next step is due,
// input came, a millisecond passed while the picture moves), so every step and every input
// still falls on the tick it would, and the same frames are drawn less often.
uint32_t SdlDriver::NextPassTick(uint32_t tick) const {
  // Never two passes in one millisecond, nor one skipped, while anything can happen.
  const uint32_t next = lastPassTick_ + 1;
  // A caller that keeps time itself (a replay paced by its recording) waits in millisecond
  // passes; without a way to wake for the window system's events, a longer sleep would hold
  // input back.
  if (brief_ || !events_.CanWait() || inputSinceWait_ || !everChanged_) return next;
  const uint64_t quiet = Now() - lastChange_;
  if (quiet >= MsToCounts(kQuietMs)) return tick + kQuietPassMs;
  // Since the picture changed at changeTick_, the next change comes from input, which wakes
  // the loop, or from the game's clock: a step, 7 ms after the last, at the earliest.
  const uint32_t step = changeTick_ + kStepMs;
  return static_cast<int32_t>(step - next) > 0 ? step : next;
}

bool SdlDriver::WaitForNextPass() {
  const uint32_t tick = SDL_GetTicks();
  const uint32_t target = NextPassTick(tick);
  inputSinceWait_ = false;
  bool woken = false;
  const auto ahead = static_cast<int32_t>(target - tick);
  if (ahead > 0) {
    // Sleep to the grid boundary where the count becomes target, a little after it. SDL's
    // count is not always one more at each boundary (it holds a value for two milliseconds and
    // is one ahead for part of each second), so only the grid is relied on, not the values.
    const double period = countsPerMs_;
    const double since = static_cast<double>(Now() - gridAnchor_);
    double wake = (std::floor(since / period) + ahead + 0.02) * period;
    if (probeGrid_) wake -= 0.3 * period;
    if (wake > since) woken = Sleep(wake - since);
    if (!woken && static_cast<int32_t>(SDL_GetTicks() - target) < 0) {
      // Not there yet: find the change in short steps and move the grid to it.
      for (int i = 0; i < 50 && !woken && static_cast<int32_t>(SDL_GetTicks() - target) < 0; ++i) {
        woken = Sleep(0.05 * period);
      }
      if (!woken && static_cast<int32_t>(SDL_GetTicks() - target) >= 0) gridAnchor_ = Now();
    }
    probeGrid_ = false;
    // More than one millisecond late: the grid may have drifted; look for it next time.
    if (!woken && static_cast<int32_t>(SDL_GetTicks() - target) > 0) probeGrid_ = true;
  }
  const uint32_t now = SDL_GetTicks();
  if (!woken && static_cast<int32_t>(now - std::max(target, lastPassTick_ + 1)) > 0) {
    ++skippedTicks_;
  }
  lastPassTick_ = now;
  return woken;
}

bool SdlDriver::Sleep(double counts) {
  const auto nanoseconds = static_cast<int64_t>(counts / countsPerMs_ * 1e6);
  if (nanoseconds <= 0) return false;
  if (events_.CanWait()) return events_.Wait(nanoseconds);
  const timespec duration{static_cast<time_t>(nanoseconds / 1'000'000'000),
                          static_cast<long>(nanoseconds % 1'000'000'000)};
  return nanosleep(&duration, nullptr) != 0;  // interrupted by a signal
}

void SdlDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  ++frames_;
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  // The core has kept the frame (LastFrame) and compared it with the one before.
  haveFrame_ = true;
  if (!LastFrameChanged()) {
    MaybeShow(false);
    return;
  }
  unshown_ = true;
  const uint64_t now = Now();
  const std::clock_t cpu = stats_ ? std::clock() : 0;
  if (changedFrames_ > 0) {
    const uint64_t gap = now - lastChangedAt_;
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
  lastChange_ = now;
  changeTick_ = handedTick_;
  everChanged_ = true;
  MaybeShow(true);
}

void SdlDriver::MaybeShow(bool justChanged) {
  if (!shown_ || (!unshown_ && !needRedraw_)) return;
  const uint64_t now = Now();
  // A window shown before the game's first frame is painted black only if that frame is slow
  // to come: painting it first costs the first frame the time of a whole window's update.
  if (!haveFrame_ && now - shownAt_ < MsToCounts(kFirstFrameWaitMs)) return;
  if (everShown_ && now - lastShow_ < showInterval_) return;
  // A frame that has just changed follows a step, so the next step is a whole 7 ms away;
  // other frames wait until the picture has settled.
  if (unshown_ && !justChanged && now - lastChange_ < MsToCounts(kSettleMs)) return;
  Render();
  // The black of a window shown before the game's first frame does not hold that frame back.
  if (!haveFrame_) return;
  lastShow_ = now;
  everShown_ = true;
}

void SdlDriver::UpdatePalette(const SDL_PixelFormat* format) {
  if (format->format == paletteFormat_ && !palette_.empty()) return;
  palette_.resize(65536);
  for (uint32_t colour = 0; colour < 65536; ++colour) {
    const Rgb8 c = ExpandRgb565(static_cast<uint16_t>(colour));
    // What SDL_MapRGB gives for a format without a palette, without a call per colour.
    palette_[colour] = format->palette != nullptr
                           ? SDL_MapRGB(format, c.r, c.g, c.b)
                           : (static_cast<uint32_t>(c.r >> format->Rloss) << format->Rshift) |
                                 (static_cast<uint32_t>(c.g >> format->Gloss) << format->Gshift) |
                                 (static_cast<uint32_t>(c.b >> format->Bloss) << format->Bshift) |
                                 format->Amask;
  }
  paletteFormat_ = format->format;
}

bool SdlDriver::DrawPicture(SDL_Surface* surface, const Viewport& viewport,
                            const std::vector<uint16_t>& picture,
                            const std::vector<uint16_t>* previous) {
  const int width = PictureWidth();
  const int height = PictureHeight();
  const bool inside = viewport.x >= 0 && viewport.y >= 0 &&
                      viewport.x + viewport.width <= surface->w &&
                      viewport.y + viewport.height <= surface->h;
  if (inside && surface->format->BytesPerPixel == 4 && surface->pitch % 4 == 0) {
    UpdatePalette(surface->format);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int pitch = surface->pitch / 4;
    uint32_t* origin = static_cast<uint32_t*>(surface->pixels) +
                       static_cast<size_t>(viewport.y) * pitch + viewport.x;
    sdl::ScaleLandscape(picture.data(), previous != nullptr ? previous->data() : nullptr, width,
                        height, viewport.scale, palette_.data(), origin, pitch, &changed_);
    partial_ = previous != nullptr;
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
  }
  // Any other surface: let SDL convert and scale (nearest neighbour) and clip.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint16_t*>(picture.data()), width, height, 16,
      width * static_cast<int>(sizeof(uint16_t)), SDL_PIXELFORMAT_RGB565);
  if (source == nullptr) return false;
  SDL_Rect target{viewport.x, viewport.y, viewport.width, viewport.height};
  const bool drawn = SDL_BlitScaled(source, nullptr, surface, &target) == 0;
  SDL_FreeSurface(source);
  return drawn;
}

void SdlDriver::Render() {
  const uint64_t start = Now();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const Viewport viewport =
      sdl::FitLandscape(surface->w, surface->h, PictureWidth(), PictureHeight());
  // The letterbox is painted once for each new surface or size.
  const bool freshSurface =
      surface != paintedSurface_ || surface->w != paintedWidth_ || surface->h != paintedHeight_;
  if (freshSurface || !haveFrame_) {
    // Only the letterbox around the picture, when the picture will cover the rest.
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    if (!haveFrame_ || viewport.x < 0 || viewport.y < 0) {
      SDL_FillRect(surface, nullptr, black);
    } else {
      const SDL_Rect bands[] = {
          {0, 0, surface->w, viewport.y},
          {0, viewport.y + viewport.height, surface->w, surface->h - viewport.y - viewport.height},
          {0, viewport.y, viewport.x, viewport.height},
          {viewport.x + viewport.width, viewport.y, surface->w - viewport.x - viewport.width,
           viewport.height}};
      for (const SDL_Rect& band : bands) {
        if (band.w > 0 && band.h > 0) SDL_FillRect(surface, &band, black);
      }
    }
    paintedSurface_ = surface;
    paintedWidth_ = surface->w;
    paintedHeight_ = surface->h;
    surfaceHolds_ = false;
  }
  partial_ = false;
  if (haveFrame_) {
    if (unshown_) {
      const FrameView frame = LastFrame();
      landscape_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
      RotateToLandscape(frame.pixels, frame.width, frame.height, landscape_.data());
      // Only what changed since the picture the surface holds is scaled again.
      const bool same = surfaceHolds_ && shownPicture_.size() == landscape_.size();
      surfaceHolds_ = DrawPicture(surface, viewport, landscape_, same ? &shownPicture_ : nullptr);
      shownPicture_.swap(landscape_);
    } else if (!surfaceHolds_) {
      surfaceHolds_ = DrawPicture(surface, viewport, shownPicture_, nullptr);
    }
  }
  if (partial_ && !freshSurface && !needRedraw_) {
    // Only what was drawn goes to the window system.
    updateRects_.clear();
    for (const sdl::PictureRect& rect : changed_) {
      updateRects_.push_back(SDL_Rect{viewport.x + rect.x * viewport.scale,
                                      viewport.y + rect.y * viewport.scale,
                                      rect.width * viewport.scale, rect.height * viewport.scale});
    }
    if (!updateRects_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(),
                                   static_cast<int>(updateRects_.size()));
    }
  } else {
    SDL_UpdateWindowSurface(window_);
  }
  ++screenPresents_;
  if (firstFrameNs_ == 0 && stats_ && haveFrame_) {
    timespec shown{};
    clock_gettime(CLOCK_MONOTONIC, &shown);
    firstFrameNs_ = static_cast<int64_t>(shown.tv_sec) * 1'000'000'000 + shown.tv_nsec;
  }
  renderCounts_ += Now() - start;
  unshown_ = false;
  needRedraw_ = false;
}

void SdlDriver::WriteStats() const {
  const char* path = std::getenv("TANVEK_STATS");
  if (path == nullptr || *path == '\0') return;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  const char* surfaceFormat =
      paletteFormat_ != SDL_PIXELFORMAT_UNKNOWN ? SDL_GetPixelFormatName(paletteFormat_) : "other";
  const auto count = [](uint64_t value) { return static_cast<unsigned long long>(value); };
  const auto ms = [this](uint64_t counts) { return static_cast<double>(counts) / countsPerMs_; };
  std::fprintf(file, "surface=%s\nscale=%d\n", surfaceFormat, scale_);
  std::fprintf(file, "elapsed_ms=%.0f\nloop_ms=%.0f\n", ms(Now() - started_),
               ms(lastPoll_ - firstPoll_));
  std::fprintf(file, "polls=%llu\nskipped_ticks=%llu\n", count(polls_), count(skippedTicks_));
  std::fprintf(file, "frames=%llu\nchanged_frames=%llu\n", count(frames_), count(changedFrames_));
  std::fprintf(file, "steps=%llu\nstep_ms_mean=%.3f\nsteps_late=%llu\n", count(steps_),
               steps_ > 0 ? ms(stepCounts_) / static_cast<double>(steps_) : 0.0, count(lateSteps_));
  std::fprintf(file, "step_ms_total=%.1f\nstep_cpu_ms=%.1f\n", ms(stepCounts_),
               1000.0 * static_cast<double>(stepCpu_) / CLOCKS_PER_SEC);
  std::fprintf(file, "screen_presents=%llu\nrender_ms=%.1f\nraises=%llu\n", count(screenPresents_),
               ms(renderCounts_), count(raises_));
  std::fprintf(file, "first_frame_ns=%lld\n", static_cast<long long>(firstFrameNs_));
  std::fclose(file);
}

// The desktop entry's name (org.tanvek.tanvek.desktop, dist/), which window systems match a
// window to its entry and icon by.
constexpr const char* kApplicationId = "org.tanvek.tanvek";

// Names the window's application as the desktop entry does: X11's WM_CLASS, which the entry's
// StartupWMClass names, and Wayland's app id, which is the entry's name. SDL reads both from the
// environment when it makes the window; a name the player set is kept.
void NameTheWindowsApplication() {
#if !defined(_WIN32)
  setenv("SDL_VIDEO_X11_WMCLASS", kApplicationId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kApplicationId, 0);
#endif
}

#include "window_icon.inc"

// The helicopter icon of the desktop entry, for the window's frame, the task bar and Alt+Tab.
void SetHelicopterIcon(SDL_Window* window) {
  // SDL copies the pixels and never writes them.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(kIconPixels), kIconWidth, kIconHeight, 32,
      kIconWidth * static_cast<int>(sizeof kIconPixels[0]), SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<Driver> CreateSdlDriver(const HostOptions& options, std::string& error) {
  // The close signals are ours to catch (SDL would turn only SIGINT and SIGTERM into SDL_QUIT,
  // which cannot tell them from the close button).
  auto signals = std::make_unique<CloseSignals>();
  NameTheWindowsApplication();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // With no display server named and no driver asked for, say so before SDL's probes print
  // their own complaints. (Windows has no display server to name: its desktop is always there.)
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  const auto unset = [](const char* value) { return value == nullptr || *value == '\0'; };
  const bool namesItsDisplay = std::strcmp(SDL_GetPlatform(), "Windows") != 0;
  if (namesItsDisplay && unset(x11) && unset(wayland) && unset(requested)) {
    error = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display found (is X or Wayland running? ") + SDL_GetError() + ")";
    return nullptr;
  }
  // Without a display SDL falls back on drivers that show nothing; only take one when asked.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video != nullptr && unset(requested) &&
      (std::strcmp(video, "offscreen") == 0 || std::strcmp(video, "dummy") == 0)) {
    error = "no display found (is X or Wayland running?)";
    SDL_Quit();
    return nullptr;
  }
  // On X the window surface is shared memory that the server copies from; SDL would put a GL
  // texture in between, which without a graphics card costs more than the whole game.
  if (video != nullptr && std::strcmp(video, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    usable.w = sdl::kLandscapeWidth;
    usable.h = sdl::kLandscapeHeight;
  }
  const int scale = sdl::ChooseScale(options.scale, usable.w, usable.h);
  SDL_Window* window = SDL_CreateWindow(
      kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, sdl::kLandscapeWidth * scale,
      sdl::kLandscapeHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, sdl::kLandscapeWidth, sdl::kLandscapeHeight);
  SetHelicopterIcon(window);
  if (SDL_GetWindowSurface(window) == nullptr) {
    error = std::string("cannot draw into a window (") + SDL_GetError() + ")";
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlDriver>(std::move(signals), window, scale, options.fullscreen);
}

}  // namespace platform
