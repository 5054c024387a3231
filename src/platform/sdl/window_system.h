// What the window system around the game's window can do for it, and waiting for its events.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform::sdl {

// True when something will make the window cover its display when SDL asks for full screen:
// a Wayland compositor, or on X a running window manager that announces the EWMH full-screen
// state. False on a bare X server (no window manager, or one that knows no full screen): there
// SDL's request changes nothing but SDL's own idea of the window's size.
bool WindowSystemDoesFullscreen(SDL_Window* window);

// The window system's connection, to sleep on until its next event, together with the
// single-instance endpoints (a second start wakes it too). Only X's is used: on other window
// systems (Wayland, SDL's dummy driver) CanWait is false and the driver sleeps plainly.
class HostEventWait {
 public:
  explicit HostEventWait(SDL_Window* window);
  bool CanWait() const { return fd_ >= 0; }
  // Sleeps, in one system call, until the window system has something for us, a request comes
  // to the single-instance endpoints (served before it returns), a close signal comes or
  // nanoseconds have gone by. True when it woke early.
  bool Wait(int64_t nanoseconds);

 private:
  void* display_ = nullptr;
  int fd_ = -1;
};

}  // namespace platform::sdl
