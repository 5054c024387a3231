// Game pads in the window driver: SDL's game controllers (any pad SDL's mapping database knows,
// and those SDL_GAMECONTROLLERCONFIG maps, which SDL reads itself when its game-controller part
// starts), and devices SDL knows only as joysticks, through their first button. Pads plugged in
// or out while the game runs come and go with SDL's device events; any of several plays.
// Their buttons become host input for the translator, which holds the mapping
// (platform/input.h).
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/input.h"

namespace platform::sdl {

// The pad button an SDL game-controller button is; false for one the pad mapping has no name
// for (the paddles, the touch pad, Share).
bool PadButtonFromSdl(int sdlButton, PadButton& button);

class Pads {
 public:
  Pads() = default;
  ~Pads();
  Pads(const Pads&) = delete;
  Pads& operator=(const Pads&) = delete;

  // Takes a device, button or axis event of SDL's joystick and game-controller parts; true when
  // it was one, with the inputs it gives (none for most) added to inputs.
  bool Handle(const SDL_Event& event, std::vector<HostInput>& inputs);
  // The pads open now.
  size_t Count() const { return open_.size(); }

 private:
  struct Open {
    SDL_JoystickID id;
    SDL_GameController* controller;  // nullptr: a joystick only
    SDL_Joystick* joystick;          // of a joystick only
  };
  Open* Find(SDL_JoystickID id, bool controller);
  void Added(int deviceIndex, bool controller);
  void Removed(SDL_JoystickID id, std::vector<HostInput>& inputs);

  std::vector<Open> open_;
};

}  // namespace platform::sdl
