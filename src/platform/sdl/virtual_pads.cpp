// A test's virtual pads inside the game (virtual_pads.h).
#include "platform/sdl/virtual_pads.h"

#include "platform/core/text_input.h"

namespace platform::sdl {

namespace {

constexpr uint64_t kMaxScriptBytes = 1024 * 1024;

// The device index of the joystick with this instance id now; -1 when it is gone.
int DeviceIndexOf(SDL_JoystickID id) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_JoystickGetDeviceInstanceID(index) == id) return index;
  }
  return -1;
}

}  // namespace

// Calls into SDL, so it must run while SDL's joystick subsystem is still up.
VirtualPads::~VirtualPads() {
  for (SDL_Joystick*& joystick : slots_) {
    if (joystick == nullptr) continue;
    // The id is read before closing, which may free the joystick. Detaching wants a device index,
    // which can shift as devices come and go, so it is looked up from the id at the last moment.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    if (const int index = DeviceIndexOf(id); index >= 0) SDL_JoystickDetachVirtual(index);
    joystick = nullptr;
  }
}

// Turns each line into one action: tick, verb, slot, then the verb's arguments. The line "120
// press 0 a" gives tick 120, slot 0, Press and the index of button a. The first bad line ends the
// load with false; actions from the lines before it stay in the list.
bool VirtualPads::Load(const std::string& path, std::string& error) {
  TextInput file;
  if (!file.Open(path, kMaxScriptBytes, error)) return false;
  std::string text;
  while (file.Next(text, error)) {
    if (text.empty() || text[0] == '#') continue;
    const std::vector<std::string> words = SplitWords(text);
    if (words.empty()) continue;
    const auto fail = [&](const std::string& what) {
      error =
          file.Name() + ":" + std::to_string(file.LineNumber()) + ": " + what + ": " + Shown(text);
      return false;
    };
    uint64_t tick = 0;
    uint64_t slot = 0;
    // The word count is tested first because words[0] and words[2] are read next. The limits make
    // the casts below lossless and keep slot a valid index into slots_.
    if (words.size() < 3 || !ParseUnsigned(words[0], UINT32_MAX, tick) ||
        !ParseUnsigned(words[2], kSlots - 1, slot)) {
      return fail("needs a tick, an action and a slot from 0 to 7");
    }
    Action action{static_cast<uint32_t>(tick), Verb::Plug, static_cast<size_t>(slot), 0, 0};
    const std::string& verb = words[1];
    const size_t arguments = words.size() - 3;
    if (verb == "plug" && arguments == 0) {
      action.verb = Verb::Plug;
    } else if (verb == "plug" && arguments == 1 && words[3] == "joystick") {
      action.verb = Verb::PlugJoystick;
    } else if (verb == "unplug" && arguments == 0) {
      action.verb = Verb::Unplug;
    } else if ((verb == "press" || verb == "release") && arguments == 1) {
      action.verb = verb == "press" ? Verb::Press : Verb::Release;
      uint64_t number = 0;
      // A number is tried before a name. 300 is over the limit, so it is looked up as a name and
      // refused.
      if (ParseUnsigned(words[3], 255, number)) {
        action.index = static_cast<int>(number);
      } else {
        action.index = SDL_GameControllerGetButtonFromString(words[3].c_str());
        if (action.index == SDL_CONTROLLER_BUTTON_INVALID) return fail("unknown button");
      }
    } else if (verb == "axis" && arguments == 2) {
      action.verb = Verb::Axis;
      action.index = SDL_GameControllerGetAxisFromString(words[3].c_str());
      int32_t value = 0;
      if (action.index == SDL_CONTROLLER_AXIS_INVALID || !ParseCoordinate(words[4], value) ||
          value < INT16_MIN || value > INT16_MAX) {
        return fail("axis needs an axis's name and a value from -32768 to 32767");
      }
      action.value = static_cast<int16_t>(value);
    } else {
      return fail("unknown action");
    }
    actions_.push_back(action);
  }
  // The loop also ends when reading fails, so error decides the result.
  return error.empty();
}

// Ticks count from the first call: if that has now at 5000, an action at tick 120 runs in the
// first call at 5120 or later. Actions run in file order, so one with a smaller tick than the line
// before it still waits for that line.
void VirtualPads::Step(uint32_t now) {
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  // Unsigned subtraction keeps the distance right when now wraps round to zero.
  const uint32_t tick = now - start_;
  while (next_ < actions_.size() && actions_[next_].tick <= tick) {
    const Action& action = actions_[next_++];
    SDL_Joystick*& joystick = slots_[action.slot];
    switch (action.verb) {
      case Verb::Plug:
      case Verb::PlugJoystick: {
        // A taken slot is left alone, so its open joystick is not lost.
        if (joystick != nullptr) break;
        // A game controller's layout: SDL maps its buttons in the order of its own button
        // names and its six axes as the sticks and the triggers.
        const bool controller = action.verb == Verb::Plug;
        const int index =
            controller
                ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                            SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0)
                : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
        // When attaching or opening fails the slot stays null, and later actions on it do nothing.
        if (index >= 0) joystick = SDL_JoystickOpen(index);
        break;
      }
      case Verb::Unplug: {
        if (joystick == nullptr) break;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        if (const int index = DeviceIndexOf(id); index >= 0) SDL_JoystickDetachVirtual(index);
        break;
      }
      case Verb::Press:
      case Verb::Release:
        if (joystick != nullptr) {
          // SDL applies the state at its next joystick update, so a press and its release run
          // before the same update go unseen.
          SDL_JoystickSetVirtualButton(joystick, action.index, action.verb == Verb::Press ? 1 : 0);
        }
        break;
      case Verb::Axis:
        if (joystick != nullptr) SDL_JoystickSetVirtualAxis(joystick, action.index, action.value);
        break;
    }
  }
}

}  // namespace platform::sdl
