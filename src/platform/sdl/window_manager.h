// What the window system around the game's window can do for it.
#pragma once

struct SDL_Window;

namespace platform::sdl {

// True when something will make the window cover its display when SDL asks for full screen:
// a Wayland compositor, or on X a running window manager that announces the EWMH full-screen
// state. False on a bare X server (no window manager, or one that knows no full screen): there
// SDL's request changes nothing but SDL's own idea of the window's size.
bool WindowSystemDoesFullscreen(SDL_Window* window);

}  // namespace platform::sdl
