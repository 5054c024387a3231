// Waiting for X events: after SDL's pump has read everything the server sent, the connection's
// socket turns readable when more comes; ppoll waits for that with a timeout in nanoseconds,
// and for the single-instance endpoints beside it, so that a second start is answered at once
// however long the sleep.
//
// Asks the X server whether a window manager runs that puts windows in full screen, the way
// EWMH says to tell: the root window's _NET_SUPPORTING_WM_CHECK names a window whose own
// _NET_SUPPORTING_WM_CHECK names itself (a property left behind by a window manager that has
// gone names a window that is gone or says otherwise), and the root window's _NET_SUPPORTED
// lists _NET_WM_STATE_FULLSCREEN.
//
// Only where SDL drives X (its current video driver is x11) is any of that done, and Xlib is
// then taken from the library SDL itself has loaded, looked up by name: the game links no X
// library, so it also starts where there is none (SDL's KMSDRM driver on a handheld).
#include "platform/sdl/window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#ifndef _WIN32
// The host layer's declarations clash with <windows.h>, which SDL's headers bring in there.
#include "platform/host/host.h"
#include "platform/sdl/close_signals.h"
#endif

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// SDL is driving X now.
bool OnX11() {
  const char* video = SDL_GetCurrentVideoDriver();
  return video != nullptr && std::strcmp(video, "x11") == 0;
}

// The Xlib calls made here, from libX11 as loaded at run time.
struct Xlib {
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XEventsQueued) eventsQueued = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XConnectionNumber) connectionNumber = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
};

template <typename Function>
bool Look(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
  return function != nullptr;
}

// Xlib, once SDL drives X (and so has libX11 loaded); nullptr without it. Kept loaded for the
// run, as SDL keeps it.
const Xlib* LoadXlib() {
  static Xlib xlib;
  static bool tried = false;
  static bool loaded = false;
  if (tried) return loaded ? &xlib : nullptr;
  tried = true;
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return nullptr;
  loaded = Look(library, "XGetWindowProperty", xlib.getWindowProperty) &&
           Look(library, "XFree", xlib.free) && Look(library, "XInternAtom", xlib.internAtom) &&
           Look(library, "XSync", xlib.sync) &&
           Look(library, "XSetErrorHandler", xlib.setErrorHandler) &&
           Look(library, "XEventsQueued", xlib.eventsQueued) &&
           Look(library, "XFlush", xlib.flush) &&
           Look(library, "XConnectionNumber", xlib.connectionNumber) &&
           Look(library, "XDefaultRootWindow", xlib.defaultRootWindow);
  return loaded ? &xlib : nullptr;
}

bool xError = false;
int NoteXError(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  xError = true;
  return 0;
}

// The 32-bit items of window's property, when it is there with that type: at most limit of them.
std::vector<unsigned long> Property32(const Xlib& x, Display* display, Window window, Atom property,
                                      Atom type, long limit) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (x.getWindowProperty(display, window, property, 0, limit, False, type, &actualType, &format,
                          &count, &left, &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    // Xlib hands out 32-bit items as longs, whatever the size of a long.
    const auto* first = reinterpret_cast<const unsigned long*>(data);
    items.assign(first, first + count);
  }
  if (data != nullptr) x.free(data);
  return items;
}

// The window named by window's property (of type WINDOW), or None.
Window WindowProperty(const Xlib& x, Display* display, Window window, Atom property) {
  const std::vector<unsigned long> named = Property32(x, display, window, property, XA_WINDOW, 1);
  return named.size() == 1 ? static_cast<Window>(named[0]) : None;
}

bool ListsAtom(const Xlib& x, Display* display, Window window, Atom property, Atom wanted) {
  const std::vector<unsigned long> atoms = Property32(x, display, window, property, XA_ATOM, 4096);
  return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
}

bool X11WindowManagerDoesFullscreen(const Xlib& x, Display* display) {
  const Window root = x.defaultRootWindow(display);
  const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom supported = x.internAtom(display, "_NET_SUPPORTED", False);
  const Atom fullscreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // The window named may be gone: its error must not reach SDL's handler, which ends the
  // process on errors it does not expect.
  x.sync(display, False);
  xError = false;
  int (*previous)(Display*, XErrorEvent*) = x.setErrorHandler(NoteXError);
  const Window manager = WindowProperty(x, display, root, check);
  const bool alive = manager != None && WindowProperty(x, display, manager, check) == manager;
  x.sync(display, False);
  x.setErrorHandler(previous);
  return alive && !xError && ListsAtom(x, display, root, supported, fullscreen);
}

}  // namespace
#endif

bool WindowSystemDoesFullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!OnX11()) return true;
  const Xlib* x = LoadXlib();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (x != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11) {
    return X11WindowManagerDoesFullscreen(*x, info.info.x11.display);
  }
#else
  (void)window;
#endif
  return true;
}

HostEventWait::HostEventWait(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!OnX11()) return;
  const Xlib* x = LoadXlib();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (x != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
    display_ = info.info.x11.display;
    fd_ = x->connectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
}

bool HostEventWait::Wait(int64_t nanoseconds) {
  if (nanoseconds <= 0) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (display_ != nullptr) {
    auto* display = static_cast<Display*>(display_);
    const Xlib& x = *LoadXlib();
    // Events Xlib has already read (while waiting for a reply) would not wake the socket.
    if (x.eventsQueued(display, QueuedAlready) > 0) return true;
    x.flush(display);
  }
#endif
#ifdef _WIN32
  return false;  // never asked: there is no X connection to wait on (CanWait is false)
#else
  // A signal noted just before the sleep would not interrupt it.
  if (CloseSignals::Pending()) return true;
  constexpr int kMostEndpoints = 15;
  pollfd waits[1 + kMostEndpoints];
  waits[0] = pollfd{fd_, POLLIN, 0};
  int endpoints[kMostEndpoints];
  const int count = host::InstanceEndpointDescriptors(endpoints, kMostEndpoints);
  for (int i = 0; i < count; ++i) waits[1 + i] = pollfd{endpoints[i], POLLIN, 0};
  const timespec timeout{static_cast<time_t>(nanoseconds / 1'000'000'000),
                         static_cast<long>(nanoseconds % 1'000'000'000)};
  // A signal (a close signal noted by the driver) wakes it as an event does.
  const int ready = ppoll(waits, static_cast<nfds_t>(1 + count), &timeout, nullptr);
  if (ready < 0) return errno == EINTR;
  bool request = false;
  for (int i = 1; i <= count; ++i) request = request || waits[i].revents != 0;
  if (request) host::PollInstanceEndpointsNow();
  return ready > 0;
#endif
}

}  // namespace platform::sdl
