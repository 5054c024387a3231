// The input translator: host-level input becomes the messages Win32 posts for it.
#include "platform/input.h"

#include <algorithm>
#include <vector>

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
  // The pad buttons (and triggers past their point) held on every pad, and whether the stylus
  // is down because of them.
  struct PadHeld {
    uint32_t pad;
    PadButton button;
    bool operator==(const PadHeld&) const = default;
  };
  std::vector<PadHeld> padHeld;
  bool padHolds = false;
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

bool PadIsHeld(uint32_t pad, PadButton button) {
  return std::find(state.padHeld.begin(), state.padHeld.end(), State::PadHeld{pad, button}) !=
         state.padHeld.end();
}

// Departure: the device had no game pad; a pad's mapped button held is the stylus held at that
// button's point (platform/input.h), so the game sees the messages of a stylus tap there.
void PadPress(uint32_t pad, PadButton button) {
  const PadMapping* mapping = FindPadMapping(button);
  // A pad speaks to the foreground window only; a button held already is no new press.
  if (mapping == nullptr || !state.active || PadIsHeld(pad, button)) return;
  state.padHeld.push_back({pad, button});
  if (state.padHeld.size() > 1 || state.stylusHeld) return;
  state.stylusHeld = true;
  state.padHolds = true;
  PostStylus(WM_LBUTTONDOWN, MK_LBUTTON, mapping->at.x, mapping->at.y);
}

// Lifts the stylus the pad put down once no pad button holds it any more.
void PadLiftIfFree() {
  if (!state.padHeld.empty() || !state.padHolds) return;
  state.padHolds = false;
  state.stylusHeld = false;
  PostStylus(WM_LBUTTONUP, 0, state.stylusX, state.stylusY);
}

void PadRelease(uint32_t pad, PadButton button) {
  std::erase(state.padHeld, State::PadHeld{pad, button});
  PadLiftIfFree();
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
      // The pad's hold is lifted by the pad.
      if (!state.stylusHeld || state.padHolds) return;
      state.stylusHeld = false;
      PostStylus(WM_LBUTTONUP, 0, input.x, input.y);
      return;
    case HostInput::Kind::StylusMove:
      if (!state.stylusHeld || state.padHolds) return;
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
      state.padHeld.clear();
      state.padHolds = false;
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
    case HostInput::Kind::PadDown:
      PadPress(input.pad, input.button);
      return;
    case HostInput::Kind::PadUp:
      PadRelease(input.pad, input.button);
      return;
    case HostInput::Kind::PadTrigger:
      if (PadIsHeld(input.pad, input.button)) {
        if (input.value < kPadTriggerRelease) PadRelease(input.pad, input.button);
      } else if (input.value >= kPadTriggerPress) {
        PadPress(input.pad, input.button);
      }
      return;
    case HostInput::Kind::PadRemoved:
      std::erase_if(state.padHeld,
                    [&input](const State::PadHeld& held) { return held.pad == input.pad; });
      PadLiftIfFree();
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

const struct {
  const char* name;
  PadButton button;
} kPadButtonNames[] = {
    {"a", PadButton::South},          {"b", PadButton::East},
    {"x", PadButton::West},           {"y", PadButton::North},
    {"back", PadButton::Back},        {"guide", PadButton::Guide},
    {"start", PadButton::Start},      {"ls", PadButton::LeftStick},
    {"rs", PadButton::RightStick},    {"lb", PadButton::LeftShoulder},
    {"rb", PadButton::RightShoulder}, {"up", PadButton::DpadUp},
    {"down", PadButton::DpadDown},    {"left", PadButton::DpadLeft},
    {"right", PadButton::DpadRight},  {"lt", PadButton::LeftTrigger},
    {"rt", PadButton::RightTrigger},
};

const struct {
  const char* name;
  HostInput::Kind kind;
} kPadCommands[] = {
    {"pad-down", HostInput::Kind::PadDown},
    {"pad-up", HostInput::Kind::PadUp},
    {"pad-trigger", HostInput::Kind::PadTrigger},
    {"pad-removed", HostInput::Kind::PadRemoved},
};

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

const PadMapping* FindPadMapping(PadButton button) {
  for (const PadMapping& mapping : kPadMappings) {
    if (mapping.button == button) return &mapping;
  }
  return nullptr;
}

std::string PadButtonName(PadButton button) {
  for (const auto& entry : kPadButtonNames) {
    if (entry.button == button) return entry.name;
  }
  return std::to_string(static_cast<int>(button));
}

bool ParsePadButton(const std::string& text, PadButton& button) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& entry : kPadButtonNames) {
    if (lower == entry.name) {
      button = entry.button;
      return true;
    }
  }
  return false;
}

bool IsPadCommand(const std::string& command, HostInput::Kind& kind) {
  for (const auto& entry : kPadCommands) {
    if (command == entry.name) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

bool ParsePadArguments(std::span<const std::string> words, HostInput& input, std::string& what) {
  size_t next = 0;
  const char* usage = "";
  switch (input.kind) {
    case HostInput::Kind::PadDown:
    case HostInput::Kind::PadUp:
      usage = input.kind == HostInput::Kind::PadDown ? "pad-down needs a button and may name a pad"
                                                     : "pad-up needs a button and may name a pad";
      if (words.empty() || !ParsePadButton(words[0], input.button)) break;
      next = 1;
      break;
    case HostInput::Kind::PadTrigger: {
      usage = "pad-trigger needs a trigger (lt or rt), a value 0 to 32767, and may name a pad";
      uint64_t value = 0;
      if (words.size() < 2 || !ParsePadButton(words[0], input.button) ||
          (input.button != PadButton::LeftTrigger && input.button != PadButton::RightTrigger) ||
          !ParseUnsigned(words[1], kPadTriggerFull, value)) {
        break;
      }
      input.value = static_cast<int32_t>(value);
      next = 2;
      break;
    }
    case HostInput::Kind::PadRemoved:
      usage = "pad-removed may name a pad and takes nothing else";
      break;
    default:
      what = "not a pad input";
      return false;
  }
  if (next == 0 && input.kind != HostInput::Kind::PadRemoved) {
    what = usage;
    return false;
  }
  if (words.size() > next + 1) {
    what = usage;
    return false;
  }
  if (words.size() == next + 1) {
    uint64_t pad = 0;
    if (!ParseUnsigned(words[next], UINT32_MAX, pad)) {
      what = usage;
      return false;
    }
    input.pad = static_cast<uint32_t>(pad);
  }
  return true;
}

std::string PadLine(const HostInput& input) {
  std::string line;
  for (const auto& entry : kPadCommands) {
    if (entry.kind == input.kind) line = entry.name;
  }
  if (input.kind != HostInput::Kind::PadRemoved) line += ' ' + PadButtonName(input.button);
  if (input.kind == HostInput::Kind::PadTrigger) line += ' ' + std::to_string(input.value);
  line += ' ' + std::to_string(input.pad);
  return line;
}

namespace internal {
void ResetInput() { state = State{}; }
}  // namespace internal

}  // namespace platform
