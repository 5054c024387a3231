// Opening SDL2 (and Xlib, where SDL drives X) for the window driver.
#pragma once

#include <string>

namespace platform::sdl {

// True once the libraries the window driver calls are open: at once where they are linked with
// the program, on the first call where they are opened at run time. False, with error naming the
// library and why it could not be opened, when the program cannot show a window.
bool LoadLibraries(std::string& error);

}  // namespace platform::sdl
