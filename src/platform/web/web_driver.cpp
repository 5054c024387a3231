// The browser's driver. The game's main loop never waits, but a page must get control back to
// draw, to take input and to stay responsive. So Poll, where the loop asks for input with its
// queue empty, hands control to the page until its next animation frame (Asyncify puts the
// game's stack aside and takes it up again) whenever the next pass is not due yet by the page's
// clock. Passes are due as PagePacing says: at the next millisecond after input, when the next
// step can come after a change of the picture, and none at all once the picture is still (the
// menu, a paused game): the page then sleeps until input, focus or visibility wakes it. The game
// sees what it sees on the desktop: a tick count that follows the page's clock, each step at the
// tick it would come at with a pass every millisecond; only the passes of one animation frame
// run back to back. Of the frames presented meanwhile, the latest is put on the canvas once per
// animation frame.
//
// The page's side (web_driver.js) turns pointer, key, focus and visibility events into a queue
// of host inputs in native coordinates, which Poll feeds to the input translator.
#include "platform/web/web_driver.h"

#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/frames.h"
#include "platform/input.h"
#include "platform/landscape.h"
#include "platform/verify.h"
#include "platform/web/page_clock.h"

// The page's side, in web_driver.js.
extern "C" {
// Starts listening to the page; false when there is no page (under node) or no canvas.
int tanvek_web_attach(void);
void tanvek_web_detach(void);
// Takes the oldest input into record (kind, x, y, key, flags, pad, button, value); false when
// there is none.
int tanvek_web_next_input(int32_t* record);
// The page's clock, milliseconds (performance.now).
double tanvek_web_now(void);
// Returns at the page's next animation frame, the page having run in between; when still, not
// before input has come (an input, a change of focus or visibility).
void tanvek_web_wait_frame(int still);
// Puts width x height pixels (bytes red, green, blue, alpha) on the canvas.
void tanvek_web_show(const uint8_t* rgba, int width, int height);
// Tells the page how the game is doing, once per animation frame.
void tanvek_web_report(int active, double passes, double frames, double changedFrames, double tick,
                       double busyMs);
void tanvek_web_raise(void);
// Tells the page what a watched recording reached: each game's distance, as its label showed.
void tanvek_web_tally(const double* distances, int count, int lastInFlight);
}

namespace platform {
namespace {

// The queue's input kinds, as web_driver.js numbers them.
enum InputKind : int32_t {
  kStylusDown = 0,
  kStylusUp = 1,
  kStylusMove = 2,
  kKeyDown = 3,
  kKeyUp = 4,
  kFocusLost = 5,
  kFocusGained = 6,
  kClose = 7,
  kPadDown = 8,
  kPadUp = 9,
  kPadTrigger = 10,
  kPadRemoved = 11,
};
constexpr int32_t kRecordFields = 8;
constexpr int32_t kFlagAlt = 1;
constexpr int32_t kFlagRepeat = 2;
constexpr int32_t kFlagMinimised = 4;

class WebDriver final : public Driver {
 public:
  // tally: a recording is watched, and the page is told what it reached at the end.
  explicit WebDriver(bool tally);
  ~WebDriver() override;

  uint32_t Ticks() override { return clock_.Tick(); }
  void Poll() override { Pass(false); }
  // One millisecond on: for a paced replay, which keeps its own time.
  void PollBriefly() override { Pass(true); }
  // The page is not the foreground window until it says it has the focus and is visible; it
  // says so as its first input.
  bool StartsInForeground() const override { return false; }
  void PresentFrame(const uint16_t* pixels, int width, int height) override;
  void Raise() override { tanvek_web_raise(); }

 private:
  void Pass(bool brief);
  bool TakeInput();
  void Yield(bool still);
  void Show();
  uint32_t PageTick() const { return static_cast<uint32_t>(tanvek_web_now() - origin_); }

  double origin_;
  PageClock clock_;
  PagePacing pacing_;
  // What a watched recording reaches, from the labels the game draws (as --verify tells it).
  std::optional<GameTally> tally_;

  // Whether the canvas shows the latest frame presented (the core keeps it, LastFrame).
  bool unshown_ = false;
  std::vector<uint16_t> landscape_;
  std::vector<uint32_t> rgba_;
  std::vector<uint32_t> palette_;  // RGB565 to the canvas's bytes

  // Figures for the page: passes of the loop, frames presented, frames that differed from the
  // one before (while playing, one a step), and the time spent outside the page's waits.
  double passes_ = 0;
  double frames_ = 0;
  double changedFrames_ = 0;
  double busyMs_ = 0;
  double resumedAt_;
};

WebDriver::WebDriver(bool tally) : origin_(tanvek_web_now()), resumedAt_(origin_) {
  if (tally) {
    tally_.emplace();
    SetTextObserver(&*tally_);
  }
  // Frames are put on the canvas when they change.
  TrackFrameChanges(true);
  palette_.resize(65536);
  for (uint32_t colour = 0; colour < 65536; ++colour) {
    const Rgb8 c = ExpandRgb565(static_cast<uint16_t>(colour));
    palette_[colour] = uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16) | 0xFF000000u;
  }
}

WebDriver::~WebDriver() {
  Show();
  if (tally_) {
    SetTextObserver(nullptr);
    const std::vector<double> distances(tally_->Distances().begin(), tally_->Distances().end());
    tanvek_web_tally(distances.data(), static_cast<int>(distances.size()),
                     tally_->InFlight() ? 1 : 0);
  }
  tanvek_web_detach();
}

bool WebDriver::TakeInput() {
  bool posted = false;
  int32_t record[kRecordFields];
  while (tanvek_web_next_input(record) != 0) {
    HostInput input;
    input.x = record[1];
    input.y = record[2];
    input.key = static_cast<uint32_t>(record[3]);
    input.alt = (record[4] & kFlagAlt) != 0;
    input.repeat = (record[4] & kFlagRepeat) != 0;
    input.minimised = (record[4] & kFlagMinimised) != 0;
    input.pad = static_cast<uint32_t>(record[5]);
    // The page names a pad's buttons by the order of PadButton.
    if (record[6] < 0 || record[6] > static_cast<int32_t>(PadButton::RightTrigger)) continue;
    input.button = static_cast<PadButton>(record[6]);
    input.value = record[7];
    switch (record[0]) {
      case kStylusDown:
        input.kind = HostInput::Kind::StylusDown;
        break;
      case kStylusUp:
        input.kind = HostInput::Kind::StylusUp;
        break;
      case kStylusMove:
        input.kind = HostInput::Kind::StylusMove;
        break;
      case kKeyDown:
        input.kind = HostInput::Kind::KeyDown;
        break;
      case kKeyUp:
        input.kind = HostInput::Kind::KeyUp;
        break;
      case kFocusLost:
        input.kind = HostInput::Kind::FocusLost;
        break;
      case kFocusGained:
        input.kind = HostInput::Kind::FocusGained;
        break;
      case kClose:
        input.kind = HostInput::Kind::Close;
        break;
      case kPadDown:
        input.kind = HostInput::Kind::PadDown;
        break;
      case kPadUp:
        input.kind = HostInput::Kind::PadUp;
        break;
      case kPadTrigger:
        input.kind = HostInput::Kind::PadTrigger;
        break;
      case kPadRemoved:
        input.kind = HostInput::Kind::PadRemoved;
        break;
      default:
        continue;
    }
    Feed(input);
    posted = true;
  }
  return posted;
}

// Departure: the device's loop spun without pause, drawing the same frame again and again
// between steps; on the page a pass comes only when something can change (the next step is due,
// input came, or, while the picture moves, the next millisecond), and none while the picture is
// still, so every step and every input still falls on the tick it would and the frames are the
// same, drawn less often.
void WebDriver::Pass(bool brief) {
  ++passes_;
  for (;;) {
    // Input is taken at the tick it came in, before the clock moves on (as headless).
    if (TakeInput()) {
      pacing_.PassDueAtOnce();
      return;
    }
    const std::optional<uint32_t> due =
        brief ? std::optional<uint32_t>(clock_.Tick() + 1) : pacing_.NextPass(clock_.Tick());
    if (due && clock_.Reached(*due)) {
      clock_.MoveTo(*due);
      pacing_.PassHanded();
      return;
    }
    Yield(!due);
  }
}

void WebDriver::Yield(bool still) {
  Show();
  const double now = tanvek_web_now();
  busyMs_ += now - resumedAt_;
  tanvek_web_report(InputActive() ? 1 : 0, passes_, frames_, changedFrames_, clock_.Tick(),
                    busyMs_);
  tanvek_web_wait_frame(still ? 1 : 0);
  resumedAt_ = tanvek_web_now();
  if (clock_.PageAt(PageTick())) pacing_.PassDueAtOnce();
  if (still) clock_.Wake();
}

void WebDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  ++frames_;
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  // The core has kept the frame and compared it with the one before.
  if (!LastFrameChanged()) return;
  pacing_.PictureChanged(clock_.Tick());
  unshown_ = true;
  ++changedFrames_;
}

void WebDriver::Show() {
  if (!unshown_) return;
  unshown_ = false;
  const FrameView frame = LastFrame();
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  landscape_.resize(count);
  rgba_.resize(count);
  RotateToLandscape(frame.pixels, frame.width, frame.height, landscape_.data());
  for (size_t i = 0; i < count; ++i) rgba_[i] = palette_[landscape_[i]];
  tanvek_web_show(reinterpret_cast<const uint8_t*>(rgba_.data()), frame.height, frame.width);
}

}  // namespace

std::unique_ptr<Driver> CreateWebDriver(const HostOptions& options, std::string& error) {
  if (tanvek_web_attach() == 0) {
    error = "no page to draw in";
    return nullptr;
  }
  return std::make_unique<WebDriver>(!options.replay.empty());
}

}  // namespace platform
