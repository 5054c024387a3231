// The input translator: host-level input (the stylus in native pixels, keys, focus, closing the
// window) becomes the messages Win32 would post to the game's window. Every driver feeds it, and
// so does a replay, so the same input means the same messages everywhere.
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

// The state a driver starts with, set without posting anything: a headless run starts in the
// foreground, a real window only once the window system says so.
void SetInputActive(bool active);

// Sees every input fed, before it is translated (the recorder). Null for none; not owned.
class InputObserver {
 public:
  virtual ~InputObserver() = default;
  virtual void OnInput(const HostInput& input) = 0;
};
void SetInputObserver(InputObserver* observer);

// Key names as scripts and recordings write them: a letter or digit, one of space return escape
// back tab left up right down shift control alt f10, or else the number.
std::string KeyName(uint32_t key);
// Parses a name as KeyName writes it, a letter or digit in either case, or a virtual-key number
// (decimal digits, or hexadecimal after 0x, read as ParseUnsigned reads them) up to 255.
bool ParseKeyName(const std::string& text, uint32_t& key);

}  // namespace platform
