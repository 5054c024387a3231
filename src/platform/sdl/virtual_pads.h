// A test's pads inside the game: when the environment names a pad script
// (TANVEK_TEST_VIRTUAL_PADS=FILE), the window driver plugs SDL's virtual joysticks in and out
// and presses their buttons as the script says, at the tick counts it gives, so that a test can
// play the real window with pads that SDL reports as it reports real ones. A player never sets
// the variable; without it nothing here runs.
//
// One action per line, '#' starting a comment line:
//   TICK plug SLOT [joystick]       attaches a virtual pad with a game controller's layout (or,
//                                   with joystick, a device SDL knows only as a joystick)
//   TICK unplug SLOT                detaches it
//   TICK press SLOT BUTTON, TICK release SLOT BUTTON
//                                   a button: SDL's game-controller name (a, b, back, start...)
//                                   or, for a joystick, its number
//   TICK axis SLOT AXIS VALUE       an axis (SDL's name: lefttrigger, righttrigger...) moved to
//                                   VALUE, -32768 to 32767
// TICK is in milliseconds of the tick count the window hands the game, counted from the first
// poll with the window in the foreground (a pad speaks only to the focused window, and a test
// cannot know when the window system gives it the focus); SLOT is 0 to 7. An action takes
// place in the first poll at or after its tick, in the order written.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl {

constexpr char kVirtualPadsVariable[] = "TANVEK_TEST_VIRTUAL_PADS";

class VirtualPads {
 public:
  VirtualPads() = default;
  ~VirtualPads();
  VirtualPads(const VirtualPads&) = delete;
  VirtualPads& operator=(const VirtualPads&) = delete;

  // Reads the script; false with "FILE:LINE: what is wrong".
  bool Load(const std::string& path, std::string& error);
  // Takes the actions due by now, a tick count; the first call sets where the ticks count from.
  void Step(uint32_t now);

 private:
  enum class Verb { Plug, PlugJoystick, Unplug, Press, Release, Axis };
  struct Action {
    uint32_t tick;
    Verb verb;
    size_t slot;
    int index;  // the button or axis
    int16_t value;
  };
  static constexpr size_t kSlots = 8;

  std::vector<Action> actions_;
  size_t next_ = 0;
  bool started_ = false;
  uint32_t start_ = 0;
  std::array<SDL_Joystick*, kSlots> slots_{};
};

}  // namespace platform::sdl
