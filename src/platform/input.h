// The input translator: host-level input (the stylus in native pixels, keys, focus, closing the
// window) becomes the messages Win32 would post to the game's window. Input goes down to it
// through sinks: a driver puts what its host gives into the sink it was handed (platform/driver.h),
// which is the translator's, or that of a driver in front of it (the recorder's notes each input
// and hands it on; a replay's keeps only a close), so the same input means the same messages
// everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// The buttons of a game pad by where they sit, as game-controller layouts name them: South is
// "A" on most pads, Back is "Select" or "View", Start is "Menu". The triggers report how far
// they are pulled (HostInput::Kind::PadTrigger); a pad that reports them as buttons presses
// them fully.
enum class PadButton : uint8_t {
  South,
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  LeftTrigger,
  RightTrigger,
};

struct HostInput {
  enum class Kind {
    StylusDown,   // x, y: native pixels, clamped to the screen
    StylusUp,     // x, y
    StylusMove,   // x, y
    KeyDown,      // key: a virtual-key code; alt: Alt is held; repeat: an auto-repeat
    KeyUp,        // key, alt
    FocusLost,    // minimised: the window was minimised, not just left
    FocusGained,  //
    Close,        // the window is closed; signalName
    PadDown,      // pad: which pad (any number a driver keeps for it); button
    PadUp,        // pad, button
    PadTrigger,   // pad, button (a trigger), value: how far it is pulled, 0 to kPadTriggerFull
    PadRemoved,   // pad: unplugged, with whatever it held
  };
  Kind kind = Kind::KeyDown;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t key = 0;
  bool alt = false;
  bool repeat = false;
  bool minimised = false;
  // Close: the signal that asked for it ("SIGHUP", "SIGINT", "SIGTERM"); empty for the window.
  std::string signalName = {};
  uint32_t pad = 0;
  PadButton button = PadButton::South;
  int32_t value = 0;

  bool operator==(const HostInput&) const = default;
};

// Where host input goes: the translator, or a driver in front of the one that feeds it.
class InputSink {
 public:
  virtual void Take(const HostInput& input) = 0;

 protected:
  ~InputSink() = default;
};

// A point on the native (portrait) screen.
struct NativePoint {
  int32_t x;
  int32_t y;
  bool operator==(const NativePoint&) const = default;
};

// Where a pad puts the stylus: on the menu's "New Game" and "Quit" buttons (the game takes a
// press inside either as that button's), and between the two, where a press is only a climb.
constexpr NativePoint kNewGamePoint{155, 165};
constexpr NativePoint kClimbPoint{120, 160};
constexpr NativePoint kQuitPoint{85, 165};

// The pad's mapping, the same on every target: a mapped button held is the stylus held at its
// point. In flight any press climbs, so every mapped button climbs there and none quits; on the
// menu the press lands on a button or between them. Buttons not listed do nothing.
struct PadMapping {
  PadButton button;
  NativePoint at;
  const char* onMenu;    // what a press does on the menu, for the help text and docs
  const char* inFlight;  // what a hold does in flight
};
inline constexpr PadMapping kPadMappings[] = {
    {PadButton::South, kNewGamePoint, "New Game", "climb"},
    {PadButton::RightTrigger, kClimbPoint, "nothing", "climb"},
    {PadButton::Start, kNewGamePoint, "New Game", "climb"},
    {PadButton::Back, kQuitPoint, "Quit", "climb"},
};
// The mapping of a button; nullptr for one that does nothing.
const PadMapping* FindPadMapping(PadButton button);

// A trigger: fully pulled, and the points where it counts as pressed (from released) and as
// released again (from pressed), apart so that a trigger resting near one point does not flutter.
constexpr int32_t kPadTriggerFull = 32767;
constexpr int32_t kPadTriggerPress = 16384;
constexpr int32_t kPadTriggerRelease = 8192;

// The translator's sink: Take is FeedInput.
InputSink& Translator();

// Translates one input and posts its messages:
//   StylusDown  WM_LBUTTONDOWN (MK_LBUTTON), unless the stylus is already down
//   StylusUp    WM_LBUTTONUP, only while the stylus is down
//   StylusMove  WM_MOUSEMOVE (MK_LBUTTON), only while the stylus is down: a stylus never hovers
//   KeyDown/Up  WM_KEYDOWN/WM_KEYUP; Alt itself, keys while Alt is held, and F10 as
//               WM_SYSKEYDOWN/WM_SYSKEYUP, with the lParam bits Win32 sets
//   FocusLost   WM_ACTIVATE (WA_INACTIVE, minimised in the high word), WM_KILLFOCUS, and a held
//               stylus is lifted (WM_LBUTTONUP where it was last); only when active
//   FocusGained WM_ACTIVATE (WA_ACTIVE), WM_SETFOCUS; only when not active
//   Close       WM_QUIT with exit code 0; after it the window takes no more input
//   PadDown     a mapped button, while the window is active: the first held on any pad puts the
//               stylus down at its point (WM_LBUTTONDOWN) unless the stylus is already down;
//               the others, and a button already held, join that one hold
//   PadUp       the last held button lifted lifts the stylus the pad put down (WM_LBUTTONUP)
//   PadTrigger  a mapped trigger pulled to kPadTriggerPress is a PadDown, let back below
//               kPadTriggerRelease a PadUp
//   PadRemoved  the pad's buttons are let go, as PadUp
// Losing focus forgets the pad's held buttons (their hold is lifted with the stylus's); a button
// still held then counts again only when pressed again.
void FeedInput(const HostInput& input);

// What the inputs so far have left: the window is the foreground window (focused, shown, not
// minimised), the stylus is down, the window was closed.
bool InputActive();
bool StylusHeld();
bool InputClosed();

// Sets whether the window is in the foreground without posting anything: SetDriver does it with
// what the driver says it starts with (Driver::StartsInForeground), and tests as their set-up.
void SetInputActive(bool active);

// Key names as scripts and recordings write them: a letter or digit, one of space return escape
// back tab left up right down shift control alt f10, or else the number.
std::string KeyName(uint32_t key);
// Parses a name as KeyName writes it, a letter or digit in either case, or a virtual-key number
// (decimal digits, or hexadecimal after 0x, read as ParseUnsigned reads them) up to 255.
bool ParseKeyName(const std::string& text, uint32_t& key);

// Pad button names as scripts and recordings write them: a b x y (South, East, West, North),
// back guide start, ls rs (the sticks pressed), lb rb (shoulders), up down left right (the
// pad's cross), lt rt (triggers).
std::string PadButtonName(PadButton button);
bool ParsePadButton(const std::string& text, PadButton& button);

// A pad input's words after its command, as scripts and recordings write them:
//   pad-down BUTTON [PAD], pad-up BUTTON [PAD], pad-trigger BUTTON VALUE [PAD], pad-removed [PAD]
// PAD is a number (0 when left out), VALUE 0 to kPadTriggerFull. The command names the kind.
bool IsPadCommand(const std::string& command, HostInput::Kind& kind);
bool ParsePadArguments(std::span<const std::string> words, HostInput& input, std::string& what);
// The command and its words, the pad always written.
std::string PadLine(const HostInput& input);

}  // namespace platform
