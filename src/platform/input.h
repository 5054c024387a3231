// The input translator: host-level input (the stylus in native pixels, keys, focus, closing the
// window) becomes the messages Win32 would post to the game's window. Input goes down to it
// through sinks: a driver puts what its host gives into the sink it was handed (platform/driver.h),
// which is the translator's, or that of a driver in front of it (the recorder's notes each input
// and hands it on; a replay's keeps only a close), so the same input means the same messages
// everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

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

  bool operator==(const HostInput&) const = default;
};

// Where host input goes: the translator, or a driver in front of the one that feeds it.
class InputSink {
 public:
  virtual void Take(const HostInput& input) = 0;

 protected:
  ~InputSink() = default;
};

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

}  // namespace platform
