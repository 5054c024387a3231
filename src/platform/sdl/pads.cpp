// Game pads in the window driver: SDL's device and button events to host input.
#include "platform/sdl/pads.h"

#include <algorithm>

namespace platform::sdl {

namespace {

// SDL's game-controller buttons by place, as the pad mapping names them.
const struct {
  SDL_GameControllerButton sdl;
  PadButton button;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::South},
    {SDL_CONTROLLER_BUTTON_B, PadButton::East},
    {SDL_CONTROLLER_BUTTON_X, PadButton::West},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::North},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

// A pad's number in host input and recordings: SDL's instance id, which a device keeps while
// it stays plugged in and which is never given again in a run.
uint32_t PadNumber(SDL_JoystickID id) { return static_cast<uint32_t>(id); }

}  // namespace

bool PadButtonFromSdl(int sdlButton, PadButton& button) {
  for (const auto& entry : kButtons) {
    if (entry.sdl == sdlButton) {
      button = entry.button;
      return true;
    }
  }
  return false;
}

Pads::~Pads() {
  for (const Open& pad : open_) {
    if (pad.controller != nullptr) {
      SDL_GameControllerClose(pad.controller);
    } else {
      SDL_JoystickClose(pad.joystick);
    }
  }
}

Pads::Open* Pads::Find(SDL_JoystickID id, bool controller) {
  const auto found = std::find_if(open_.begin(), open_.end(), [&](const Open& pad) {
    return pad.id == id && (pad.controller != nullptr) == controller;
  });
  return found == open_.end() ? nullptr : &*found;
}

void Pads::Added(int deviceIndex, bool controller) {
  // SDL tells of a game controller twice, as a joystick and as a controller: it is opened as
  // the controller. A device already open (told of again) stays as it is.
  if (SDL_IsGameController(deviceIndex) != controller) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || Find(id, controller) != nullptr) return;
  if (controller) {
    SDL_GameController* opened = SDL_GameControllerOpen(deviceIndex);
    if (opened != nullptr) open_.push_back({id, opened, nullptr});
  } else {
    SDL_Joystick* opened = SDL_JoystickOpen(deviceIndex);
    if (opened != nullptr) open_.push_back({id, nullptr, opened});
  }
}

void Pads::Removed(SDL_JoystickID id, std::vector<HostInput>& inputs) {
  const auto found =
      std::find_if(open_.begin(), open_.end(), [id](const Open& pad) { return pad.id == id; });
  if (found == open_.end()) return;
  if (found->controller != nullptr) {
    SDL_GameControllerClose(found->controller);
  } else {
    SDL_JoystickClose(found->joystick);
  }
  open_.erase(found);
  inputs.push_back(HostInput{.kind = HostInput::Kind::PadRemoved, .pad = PadNumber(id)});
}

bool Pads::Handle(const SDL_Event& event, std::vector<HostInput>& inputs) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Added(event.cdevice.which, true);
      return true;
    case SDL_JOYDEVICEADDED:
      Added(event.jdevice.which, false);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Removed(event.cdevice.which, inputs);
      return true;
    case SDL_JOYDEVICEREMOVED:
      Removed(event.jdevice.which, inputs);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      PadButton button = PadButton::South;
      if (Find(event.cbutton.which, true) == nullptr ||
          !PadButtonFromSdl(event.cbutton.button, button)) {
        return true;
      }
      inputs.push_back(HostInput{.kind = event.type == SDL_CONTROLLERBUTTONDOWN
                                             ? HostInput::Kind::PadDown
                                             : HostInput::Kind::PadUp,
                                 .pad = PadNumber(event.cbutton.which),
                                 .button = button});
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const bool left = event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
      const bool right = event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      if (Find(event.caxis.which, true) == nullptr || (!left && !right)) return true;
      inputs.push_back(
          HostInput{.kind = HostInput::Kind::PadTrigger,
                    .pad = PadNumber(event.caxis.which),
                    .button = left ? PadButton::LeftTrigger : PadButton::RightTrigger,
                    .value = std::clamp<int32_t>(event.caxis.value, 0, kPadTriggerFull)});
      return true;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      // A device SDL has no controller mapping for plays through its first button, as the
      // pad's A; a controller's buttons come as controller events.
      if (Find(event.jbutton.which, false) == nullptr || event.jbutton.button != 0) return true;
      inputs.push_back(HostInput{.kind = event.type == SDL_JOYBUTTONDOWN ? HostInput::Kind::PadDown
                                                                         : HostInput::Kind::PadUp,
                                 .pad = PadNumber(event.jbutton.which),
                                 .button = PadButton::South});
      return true;
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBATTERYUPDATED:
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
      return true;
    default:
      return false;
  }
}

}  // namespace platform::sdl
