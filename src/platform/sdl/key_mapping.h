// Which virtual key an SDL key code stands for: a table of the window driver's, kept apart so
// that tests can check it.
#pragma once

#include <cstdint>

namespace platform::sdl {

// The virtual-key code for an SDL key code (SDL_Keycode value). Keys without a virtual key of
// their own get kUnknownVirtualKey.
constexpr uint32_t kUnknownVirtualKey = 0xFF;
uint32_t VirtualKeyFromSdl(int32_t sdlKeycode);

}  // namespace platform::sdl
