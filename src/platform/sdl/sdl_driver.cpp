// The desktop driver over SDL2: the window, its state as the window system tells it, and its
// events turned into the game's input. The parts of its work that need no SDL live beside it:
// the loop's pacing (pacer.h), putting frames on the window (presenter.h, over the window's
// surface in window_surface.h), the signals that close it (close_signals.h) and the figures
// for benchmarks (stats.h).
#include "platform/sdl/sdl_driver.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/frames.h"
#include "platform/input.h"
#include "platform/sdl/close_signals.h"
#include "platform/sdl/key_mapping.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/pads.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/stats.h"
#include "platform/sdl/virtual_pads.h"
#include "platform/sdl/window_mapping.h"
#include "platform/sdl/window_surface.h"
#include "platform/sdl/window_system.h"

namespace platform {
namespace {

using sdl::CloseSignals;
using sdl::NativePoint;

constexpr char kWindowTitle[] = "Tanvek";
constexpr int kDefaultRefreshHz = 60;

// The pacer's clocks: SDL's tick count and performance counter, and a sleep that wakes for the
// window system's events where it can.
class SdlPassClock final : public sdl::PassClock {
 public:
  explicit SdlPassClock(SDL_Window* window) : events_(window) {}
  bool CanWait() const { return events_.CanWait(); }
  uint32_t Ticks() override { return SDL_GetTicks(); }
  uint64_t Counter() override { return SDL_GetPerformanceCounter(); }
  bool Sleep(int64_t nanoseconds) override {
    if (events_.CanWait()) return events_.Wait(nanoseconds);
    const timespec duration{static_cast<time_t>(nanoseconds / 1'000'000'000),
                            static_cast<long>(nanoseconds % 1'000'000'000)};
    return nanosleep(&duration, nullptr) != 0;  // interrupted by a signal
  }

 private:
  sdl::HostEventWait events_;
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
  // A test's pads, stepped in each poll (virtual_pads.h).
  void SetVirtualPads(std::unique_ptr<sdl::VirtualPads> pads) { virtualPads_ = std::move(pads); }

 private:
  enum class StylusOwner { None, Mouse, Finger };

  bool HandleEvent(const SDL_Event& event);
  bool HandleWindowEvent(const SDL_WindowEvent& event);
  bool HandleKey(const SDL_KeyboardEvent& event);
  void UpdateActivation();
  void ToggleFullscreen();
  void Show();
  void UpdateRefreshInterval();

  NativePoint WindowPointToNative(double windowX, double windowY) const;
  NativePoint FingerToNative(float normalizedX, float normalizedY) const;
  void FeedStylus(HostInput::Kind kind, NativePoint point);

  void MaybeShow(bool justChanged);
  bool PumpHostEvents();
  uint64_t Now() const { return SDL_GetPerformanceCounter(); }

  std::unique_ptr<CloseSignals> signals_;
  SDL_Window* window_;
  uint32_t windowId_;
  int scale_;
  bool startFullscreen_;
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
  uint32_t handedTick_ = 0;  // the count the game was handed last

  double countsPerMs_;  // of the performance counter
  SdlPassClock clock_;
  sdl::Pacer pacer_;
  sdl::WindowSurface surface_;
  sdl::Presenter presenter_;
  sdl::Stats stats_;
  // Closed before SDL is shut down.
  std::unique_ptr<sdl::Pads> pads_ = std::make_unique<sdl::Pads>();
  std::unique_ptr<sdl::VirtualPads> virtualPads_;
};

SdlDriver::SdlDriver(std::unique_ptr<CloseSignals> signals, SDL_Window* window, int scale,
                     bool fullscreen)
    : signals_(std::move(signals)),
      window_(window),
      windowId_(SDL_GetWindowID(window)),
      scale_(scale),
      startFullscreen_(fullscreen),
      countsPerMs_(static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0),
      clock_(window),
      // Without a way to wake for the window system's events, a longer sleep would hold input
      // back: a pass every millisecond.
      pacer_(countsPerMs_, !clock_.CanWait()),
      surface_(window),
      presenter_(LastFrame, countsPerMs_),
      stats_(countsPerMs_, SDL_GetPerformanceCounter()) {
  UpdateRefreshInterval();
  // Frames are drawn when they change.
  TrackFrameChanges(true);
  pacer_.Start(clock_);
}

SdlDriver::~SdlDriver() {
  stats_.Write(surface_.FormatName(), scale_, pacer_.SkippedTicks(), Now());
  virtualPads_.reset();
  pads_.reset();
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
  presenter_.SetShowInterval(static_cast<uint64_t>(1000.0 / hz * countsPerMs_));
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
  presenter_.NeedRedraw();
  MaybeShow(false);
}

void SdlDriver::Raise() {
  stats_.Raised();
  // Only a minimised window is restored: bringing a window forward keeps it maximised.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
}

void SdlDriver::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  presenter_.NeedRedraw();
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
  return sdl::OutputToNative(windowX, windowY,
                             sdl::FitLandscape(windowWidth, windowHeight, presenter_.PictureWidth(),
                                               presenter_.PictureHeight()));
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
      if (!shown_) presenter_.WindowShown(Now());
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
      presenter_.NeedRedraw();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      presenter_.NeedRedraw();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // SDL makes a new window surface: paint it all.
      presenter_.SurfaceReplaced();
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
    default: {
      std::vector<HostInput> inputs;
      if (!pads_->Handle(event, inputs)) return false;
      for (const HostInput& input : inputs) Feed(input);
      return !inputs.empty();
    }
  }
}

void SdlDriver::Poll() {
  stats_.Polled(Now());
  bool posted = PumpHostEvents();
  MaybeShow(false);
  if (!posted && pacer_.WaitForNextPass(clock_)) {
    // Woken by the window system: take what it has now, in this pass.
    posted = PumpHostEvents();
    MaybeShow(false);
  }
  if (posted) pacer_.InputPosted();
}

void SdlDriver::PollBriefly() {
  pacer_.SetBrief(true);
  Poll();
  pacer_.SetBrief(false);
}

bool SdlDriver::PumpHostEvents() {
  bool posted = false;
  if (const int number = CloseSignals::Take(); number != 0) {
    Feed(HostInput{.kind = HostInput::Kind::Close, .signalName = sdl::CloseSignalName(number)});
    posted = true;
  }
  if (virtualPads_ != nullptr && active_) virtualPads_->Step(SDL_GetTicks());
  // One pump, then everything it queued (SDL_PollEvent would pump again for every event).
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (HandleEvent(event)) posted = true;
  }
  return posted;
}

void SdlDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  stats_.FrameHanded();
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  // The core has kept the frame (LastFrame) and compared it with the one before.
  presenter_.FrameHanded();
  if (!LastFrameChanged()) {
    MaybeShow(false);
    return;
  }
  const uint64_t now = Now();
  stats_.FrameChanged(now);
  presenter_.FrameChanged(now);
  pacer_.PictureChanged(now, handedTick_);
  MaybeShow(true);
}

void SdlDriver::MaybeShow(bool justChanged) {
  // Most passes have nothing to show: they end here without reading the clock.
  if (!shown_ || !presenter_.Waiting()) return;
  const uint64_t now = Now();
  if (!presenter_.Due(justChanged, shown_, now)) return;
  if (presenter_.Render(surface_)) stats_.Presented(Now() - now, presenter_.HaveFrame());
  presenter_.Rendered(now);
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
  // Pads are welcome, not needed: without SDL's joystick part (no device access) the game plays
  // without them. SDL reads SDL_GAMECONTROLLERCONFIG's mappings as the part starts.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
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
  auto driver = std::make_unique<SdlDriver>(std::move(signals), window, scale, options.fullscreen);
  if (const char* script = std::getenv(sdl::kVirtualPadsVariable); !unset(script)) {
    auto pads = std::make_unique<sdl::VirtualPads>();
    if (!pads->Load(script, error)) {
      error = std::string(sdl::kVirtualPadsVariable) + ": " + error;
      return nullptr;
    }
    driver->SetVirtualPads(std::move(pads));
  }
  return driver;
}

}  // namespace platform
