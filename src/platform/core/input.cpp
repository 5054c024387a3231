// The input translator: host-level input becomes the messages Win32 posts for it.
#include "platform/input.h"

#include <algorithm>

#include "platform/core/core_internal.h"
#include "platform/core/text_input.h"
#include "platform/testing.h"

namespace platform {

namespace {

// Key-message lParam bits: repeat count 1, Alt held, key down before, key being released.
constexpr LPARAM kRepeatOne = 1;
constexpr LPARAM kContextAlt = LPARAM{1} << 29;
constexpr LPARAM kPreviousDown = LPARAM{1} << 30;
constexpr LPARAM kTransitionUp = LPARAM{1} << 31;
// The high word of WM_ACTIVATE's wParam: the window is minimised.
constexpr WPARAM kMinimised = 0x10000;

struct State {
  // A fresh process has its one window in the foreground; a driver with a real window says
  // otherwise until the window system shows and focuses it.
  bool active = true;
  bool stylusHeld = false;
  bool altHeld = false;  // an Alt key went down and has not come up
  bool closed = false;
  int32_t stylusX = 0;  // where the stylus was last reported
  int32_t stylusY = 0;
};

State state;

int32_t Clamp(int32_t value, uint32_t size) {
  const int32_t last = size > 0 ? static_cast<int32_t>(size - 1) : 0;
  return std::clamp(value, int32_t{0}, last);
}

void PostStylus(UINT message, WPARAM keys, int32_t x, int32_t y) {
  const GXDisplayProperties& screen = Screen().properties;
  state.stylusX = Clamp(x, screen.cxWidth);
  state.stylusY = Clamp(y, screen.cyHeight);
  const uint32_t packed = static_cast<uint32_t>(state.stylusX & 0xFFFF) |
                          (static_cast<uint32_t>(state.stylusY & 0xFFFF) << 16);
  PostHostMessage(message, keys, static_cast<LPARAM>(packed));
}

void PostKey(const HostInput& input, bool down) {
  if (input.key == VK_MENU) state.altHeld = down;
  const bool alt = input.alt || state.altHeld;
  // Alt itself, keys held with Alt, and F10 are system keys: the game's loop never sees them.
  const bool system = alt || input.key == VK_MENU || input.key == VK_F10;
  LPARAM flags = kRepeatOne;
  if (alt) flags |= kContextAlt;
  if (!down || input.repeat) flags |= kPreviousDown;
  if (!down) flags |= kTransitionUp;
  UINT message;
  if (down) {
    message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  } else {
    message = system ? WM_SYSKEYUP : WM_KEYUP;
  }
  PostHostMessage(message, input.key, flags);
}

void Translate(const HostInput& input) {
  switch (input.kind) {
    case HostInput::Kind::StylusDown:
      // One stylus: a second press while one is held is not a new press.
      if (state.stylusHeld) return;
      state.stylusHeld = true;
      PostStylus(WM_LBUTTONDOWN, MK_LBUTTON, input.x, input.y);
      return;
    case HostInput::Kind::StylusUp:
      if (!state.stylusHeld) return;
      state.stylusHeld = false;
      PostStylus(WM_LBUTTONUP, 0, input.x, input.y);
      return;
    case HostInput::Kind::StylusMove:
      if (!state.stylusHeld) return;
      PostStylus(WM_MOUSEMOVE, MK_LBUTTON, input.x, input.y);
      return;
    case HostInput::Kind::KeyDown:
      PostKey(input, true);
      return;
    case HostInput::Kind::KeyUp:
      PostKey(input, false);
      return;
    case HostInput::Kind::FocusLost:
      if (!state.active) return;
      state.active = false;
      PostHostMessage(WM_ACTIVATE, WA_INACTIVE | (input.minimised ? kMinimised : 0), 0);
      PostHostMessage(WM_KILLFOCUS, 0, 0);
      // Departure: the device sent whatever its window system gave; a press still held when the
      // window loses focus may never see its release, so it is lifted here (the player's hand
      // has left the game) and the next press counts.
      if (state.stylusHeld) {
        state.stylusHeld = false;
        PostStylus(WM_LBUTTONUP, 0, state.stylusX, state.stylusY);
      }
      return;
    case HostInput::Kind::FocusGained:
      if (state.active) return;
      state.active = true;
      PostHostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
      PostHostMessage(WM_SETFOCUS, 0, 0);
      return;
    case HostInput::Kind::Close:
      // Departure: the device's default window procedure posted no quit message when the
      // window was closed, leaving a process without a window spinning; a closed host window
      // ends the run as the "Quit" button does.
      state.closed = true;
      PostQuitMessage(0);
      return;
  }
}

const struct {
  const char* name;
  WPARAM key;
} kKeyNames[] = {{"space", VK_SPACE}, {"return", VK_RETURN},   {"escape", VK_ESCAPE},
                 {"back", VK_BACK},   {"tab", VK_TAB},         {"left", VK_LEFT},
                 {"up", VK_UP},       {"right", VK_RIGHT},     {"down", VK_DOWN},
                 {"shift", VK_SHIFT}, {"control", VK_CONTROL}, {"alt", VK_MENU},
                 {"f10", VK_F10}};

}  // namespace

void FeedInput(const HostInput& input) {
  // A closed window gets no more input.
  if (state.closed) return;
  Translate(input);
}

InputSink& Translator() {
  struct TranslatorSink final : InputSink {
    void Take(const HostInput& input) override { FeedInput(input); }
  };
  static TranslatorSink sink;
  return sink;
}

bool InputActive() { return state.active; }
bool StylusHeld() { return state.stylusHeld; }
bool InputClosed() { return state.closed; }
void SetInputActive(bool active) { state.active = active; }

std::string KeyName(uint32_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    return std::string(1, static_cast<char>(key));
  }
  for (const auto& entry : kKeyNames) {
    if (key == entry.key) return entry.name;
  }
  return std::to_string(key);
}

bool ParseKeyName(const std::string& text, uint32_t& key) {
  if (text.size() == 1 &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'))) {
    key = static_cast<uint32_t>(text[0]);
    return true;
  }
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') {
    key = static_cast<uint32_t>(text[0] - 'a' + 'A');
    return true;
  }
  for (const auto& entry : kKeyNames) {
    if (text == entry.name) {
      key = static_cast<uint32_t>(entry.key);
      return true;
    }
  }
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  uint64_t value = 0;
  if (!ParseUnsigned(hex ? std::string_view(text).substr(2) : std::string_view(text), 0xFF, value,
                     hex ? 16 : 10)) {
    return false;
  }
  key = static_cast<uint32_t>(value);
  return true;
}

namespace internal {
void ResetInput() { state = State{}; }
}  // namespace internal

}  // namespace platform
