// The desktop driver over SDL2. The core's main loop never waits, so the pacing lives here:
// Poll lets each pass of the loop span one millisecond of the tick counter (the game steps at
// 7 ms, so it needs a pass in every millisecond, not fewer), and PresentFrame puts a frame on
// the screen no more often than the display refreshes.
//
// Frames go to the window's own surface, turned and scaled here by whole numbers. An SDL
// renderer would do the scaling, but without a graphics card (a software GL, a virtual X
// server) it spends several times the whole game's time on it; writing the scaled pixels
// once and handing them to the window system is cheap everywhere.
#include "platform/sdl/sdl_driver.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/frames.h"
#include "platform/input.h"
#include "platform/landscape.h"
#include "platform/sdl/window_mapping.h"

namespace platform {
namespace {

using sdl::NativePoint;
using sdl::Viewport;

constexpr char kWindowTitle[] = "Tanvek";
constexpr int kDefaultRefreshHz = 60;
// Frames that stop changing (menu, explosion, pause) are still shown this long after their
// last change; while playing, a new frame comes every step and is shown right after it.
constexpr uint32_t kSettleMs = 8;

class SdlDriver final : public Driver {
 public:
  // A replaying window takes its input from the recording: of the player's input it obeys only
  // closing the window and Alt+Enter.
  SdlDriver(SDL_Window* window, int scale, bool fullscreen, bool replaying);
  ~SdlDriver() override;

  uint32_t Ticks() override { return SDL_GetTicks(); }
  void Poll() override;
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
  void Feed(const HostInput& input);
  void ToggleFullscreen();
  void Show();
  void UpdateRefreshInterval();

  int PictureWidth() const { return frameHeight_ > 0 ? frameHeight_ : sdl::kLandscapeWidth; }
  int PictureHeight() const { return frameWidth_ > 0 ? frameWidth_ : sdl::kLandscapeHeight; }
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
  void WaitForNextTick();
  void SleepCounts(double counts) const;
  uint64_t Now() const { return SDL_GetPerformanceCounter(); }
  uint64_t MsToCounts(double ms) const { return static_cast<uint64_t>(ms * countsPerMs_); }

  void WriteStats() const;

  SDL_Window* window_;
  uint32_t windowId_;
  int scale_;
  bool startFullscreen_;
  bool replaying_;
  bool fullscreen_ = false;

  // Window state, as the window system last told it.
  bool showRequested_ = false;
  bool shown_ = false;
  bool focused_ = false;
  bool minimised_ = false;
  bool active_ = false;  // what the translator was last told

  StylusOwner stylus_ = StylusOwner::None;  // which device holds the stylus down
  SDL_FingerID finger_ = 0;

  // The latest frame handed over, native orientation, and its landscape picture.
  std::vector<uint16_t> frame_;
  std::vector<uint16_t> landscape_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  bool unshown_ = false;     // the latest frame has not been put on the screen yet
  bool needRedraw_ = false;  // the window lost its contents (exposed, resized)
  // The landscape picture the window surface holds, and whether it holds it.
  std::vector<uint16_t> shownPicture_;
  bool surfaceHolds_ = false;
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
  uint64_t showInterval_ = 0;

  // Pacing: the performance counter at a change of SDL_GetTicks, which marks the grid of its
  // millisecond boundaries.
  double countsPerMs_;
  uint64_t gridAnchor_ = 0;
  bool probeGrid_ = false;
  uint32_t lastPassTick_ = 0;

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
  uint64_t steps_ = 0;       // gaps between changed frames under 20 ms
  uint64_t stepCounts_ = 0;  // their sum
  uint64_t lateSteps_ = 0;   // those of 7.5 ms or more
  uint64_t screenPresents_ = 0;
  uint64_t renderCounts_ = 0;  // time spent putting frames on the screen
  uint64_t raises_ = 0;
};

SdlDriver::SdlDriver(SDL_Window* window, int scale, bool fullscreen, bool replaying)
    : window_(window),
      windowId_(SDL_GetWindowID(window)),
      scale_(scale),
      startFullscreen_(fullscreen),
      replaying_(replaying),
      countsPerMs_(static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0),
      started_(SDL_GetPerformanceCounter()) {
  UpdateRefreshInterval();
  // The window is not the foreground window until the window system shows and focuses it.
  SetInputActive(false);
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
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  needRedraw_ = true;
}

void SdlDriver::Feed(const HostInput& input) {
  // While replaying, the game's input comes from the recording; only closing the window
  // (its close button, the window manager, SIGINT or SIGTERM) still ends the run.
  if (replaying_ && input.kind != HostInput::Kind::Close) return;
  FeedInput(input);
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
  bool posted = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (HandleEvent(event)) posted = true;
  }
  MaybeShow(false);
  if (!posted) WaitForNextTick();
}

void SdlDriver::WaitForNextTick() {
  const uint32_t tick = SDL_GetTicks();
  if (tick - lastPassTick_ > 1) ++skippedTicks_;
  if (tick == lastPassTick_) {
    // Sleep to the next boundary of the millisecond grid, a little after it. SDL's count is
    // not always one more at each boundary (it holds a value for two milliseconds and is one
    // ahead for part of each second), so only the grid is relied on, not the values.
    const double period = countsPerMs_;
    const double since = static_cast<double>(Now() - gridAnchor_);
    double wake = (std::floor(since / period) + 1.0 + 0.02) * period;
    if (probeGrid_) wake -= 0.3 * period;
    if (wake > since) SleepCounts(wake - since);
    if (SDL_GetTicks() == tick) {
      // Not there yet: find the change in short steps and move the grid to it.
      for (int i = 0; i < 50 && SDL_GetTicks() == tick; ++i) SleepCounts(0.05 * period);
      if (SDL_GetTicks() != tick) gridAnchor_ = Now();
    }
    probeGrid_ = false;
    // More than one millisecond gone: the grid may have drifted late; look for it next time.
    if (SDL_GetTicks() - tick > 1) probeGrid_ = true;
  }
  lastPassTick_ = SDL_GetTicks();
}

void SdlDriver::SleepCounts(double counts) const {
  const auto nanoseconds = static_cast<int64_t>(counts / countsPerMs_ * 1e6);
  if (nanoseconds > 0 && nanoseconds < 2'000'000) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
  }
}

void SdlDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  ++frames_;
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  bool changed = true;
  if (width == frameWidth_ && height == frameHeight_) {
    changed = std::memcmp(frame_.data(), pixels, count * sizeof(uint16_t)) != 0;
  } else {
    frame_.resize(count);
    frameWidth_ = width;
    frameHeight_ = height;
  }
  if (!changed) {
    MaybeShow(false);
    return;
  }
  std::memcpy(frame_.data(), pixels, count * sizeof(uint16_t));
  unshown_ = true;
  const uint64_t now = Now();
  if (changedFrames_ > 0) {
    const uint64_t gap = now - lastChangedAt_;
    if (gap < MsToCounts(20)) {
      ++steps_;
      stepCounts_ += gap;
      if (gap >= MsToCounts(7.5)) ++lateSteps_;
    }
  }
  ++changedFrames_;
  lastChangedAt_ = now;
  lastChange_ = now;
  MaybeShow(true);
}

void SdlDriver::MaybeShow(bool justChanged) {
  if (!shown_ || (!unshown_ && !needRedraw_)) return;
  const uint64_t now = Now();
  if (everShown_ && now - lastShow_ < showInterval_) return;
  // A frame that has just changed follows a step, so the next step is a whole 7 ms away;
  // other frames wait until the picture has settled.
  if (unshown_ && !justChanged && now - lastChange_ < MsToCounts(kSettleMs)) return;
  Render();
  lastShow_ = now;
  everShown_ = true;
}

void SdlDriver::UpdatePalette(const SDL_PixelFormat* format) {
  if (format->format == paletteFormat_ && !palette_.empty()) return;
  palette_.resize(65536);
  for (uint32_t colour = 0; colour < 65536; ++colour) {
    const Rgb8 c = ExpandRgb565(static_cast<uint16_t>(colour));
    palette_[colour] = SDL_MapRGB(format, c.r, c.g, c.b);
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
                        height, viewport.scale, palette_.data(), origin, pitch);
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
  if (freshSurface || frame_.empty()) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    paintedSurface_ = surface;
    paintedWidth_ = surface->w;
    paintedHeight_ = surface->h;
    surfaceHolds_ = false;
  }
  if (!frame_.empty()) {
    if (unshown_) {
      landscape_.resize(frame_.size());
      RotateToLandscape(frame_.data(), frameWidth_, frameHeight_, landscape_.data());
      // Only what changed since the picture the surface holds is scaled again.
      const bool same = surfaceHolds_ && shownPicture_.size() == landscape_.size();
      surfaceHolds_ = DrawPicture(surface, viewport, landscape_, same ? &shownPicture_ : nullptr);
      shownPicture_.swap(landscape_);
    } else if (!surfaceHolds_) {
      surfaceHolds_ = DrawPicture(surface, viewport, shownPicture_, nullptr);
    }
  }
  SDL_UpdateWindowSurface(window_);
  ++screenPresents_;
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
  std::fprintf(file, "screen_presents=%llu\nrender_ms=%.1f\nraises=%llu\n", count(screenPresents_),
               ms(renderCounts_), count(raises_));
  std::fclose(file);
}

}  // namespace

std::unique_ptr<Driver> CreateSdlDriver(const HostOptions& options, std::string& error) {
  // SIGINT and SIGTERM become SDL_QUIT, which ends the run as closing the window does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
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
  if (SDL_GetWindowSurface(window) == nullptr) {
    error = std::string("cannot draw into a window (") + SDL_GetError() + ")";
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlDriver>(window, scale, options.fullscreen, !options.replay.empty());
}

}  // namespace platform
