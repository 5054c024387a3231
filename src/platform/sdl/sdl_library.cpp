// SDL2, and Xlib where SDL drives X, opened when the first window is made rather than when the
// program starts, so that a run without a window (headless, a replay, a test) loads neither of
// them nor the fifty-odd libraries that SDL itself needs.
//
// The driver calls SDL's and Xlib's functions by their own names. Where the libraries are opened
// at run time, the definitions below are those names: each passes its call on to the library's
// own function, looked up once by LoadLibraries. Their signatures are checked by the compiler
// against the libraries' headers (a C function cannot be declared twice with different types).
#include "platform/sdl/sdl_library.h"

#if defined(TANVEK_SDL_AT_RUN_TIME)

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

// Every SDL function the driver calls (SDL_BlitScaled is a macro for SDL_UpperBlitScaled).
#define TANVEK_SDL_FUNCTIONS(X)         \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateWindow)                   \
  X(SDL_DestroyWindow)                  \
  X(SDL_FillRect)                       \
  X(SDL_FreeSurface)                    \
  X(SDL_GetCurrentDisplayMode)          \
  X(SDL_GetCurrentVideoDriver)          \
  X(SDL_GetDisplayBounds)               \
  X(SDL_GetDisplayUsableBounds)         \
  X(SDL_GetError)                       \
  X(SDL_GetPerformanceCounter)          \
  X(SDL_GetPerformanceFrequency)        \
  X(SDL_GetPixelFormatName)             \
  X(SDL_GetPlatform)                    \
  X(SDL_GetTicks)                       \
  X(SDL_GetWindowDisplayIndex)          \
  X(SDL_GetWindowFlags)                 \
  X(SDL_GetWindowID)                    \
  X(SDL_GetWindowPosition)              \
  X(SDL_GetWindowSize)                  \
  X(SDL_GetWindowSurface)               \
  X(SDL_GetWindowWMInfo)                \
  X(SDL_HideWindow)                     \
  X(SDL_Init)                           \
  X(SDL_LockSurface)                    \
  X(SDL_MapRGB)                         \
  X(SDL_PeepEvents)                     \
  X(SDL_PumpEvents)                     \
  X(SDL_Quit)                           \
  X(SDL_RaiseWindow)                    \
  X(SDL_RestoreWindow)                  \
  X(SDL_SetHint)                        \
  X(SDL_SetWindowBordered)              \
  X(SDL_SetWindowFullscreen)            \
  X(SDL_SetWindowIcon)                  \
  X(SDL_SetWindowInputFocus)            \
  X(SDL_SetWindowMinimumSize)           \
  X(SDL_SetWindowPosition)              \
  X(SDL_SetWindowSize)                  \
  X(SDL_ShowWindow)                     \
  X(SDL_UnlockSurface)                  \
  X(SDL_UpdateWindowSurface)            \
  X(SDL_UpdateWindowSurfaceRects)       \
  X(SDL_UpperBlitScaled)

#if defined(SDL_VIDEO_DRIVER_X11)
#define TANVEK_X11_FUNCTIONS(X) \
  X(XEventsQueued)              \
  X(XFlush)                     \
  X(XFree)                      \
  X(XGetWindowProperty)         \
  X(XInternAtom)                \
  X(XSetErrorHandler)           \
  X(XSync)
#else
#define TANVEK_X11_FUNCTIONS(X)
#endif

namespace {

// The libraries' own functions, as looked up.
struct Functions {
#define TANVEK_SLOT(name) decltype(&::name) name = nullptr;
  TANVEK_SDL_FUNCTIONS(TANVEK_SLOT)
  TANVEK_X11_FUNCTIONS(TANVEK_SLOT)
#undef TANVEK_SLOT
};

Functions library;

// The library's handle; null with error set to the loader's reason.
void* Open(const char* name, std::string& error) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = std::string("cannot load ") + name + " (" + (reason ? reason : "unknown reason") + ")";
  }
  return handle;
}

// Looks name up in the library that handle opened, not in the program: the program's own
// definition of that name is the one below that passes calls on.
template <typename Function>
bool Find(void* handle, const char* libraryName, const char* name, Function& slot,
          std::string& error) {
  slot = reinterpret_cast<Function>(dlsym(handle, name));
  if (slot == nullptr) {
    error = std::string("cannot load ") + libraryName + " (it has no " + name + ")";
    return false;
  }
  return true;
}

}  // namespace

namespace platform::sdl {

bool LoadLibraries(std::string& error) {
  static bool loaded = false;
  if (loaded) return true;
  // Opened for good: the driver may be made again, and leak reports need the libraries mapped.
  constexpr const char* kSdlName = "libSDL2-2.0.so.0";
  void* sdl = Open(kSdlName, error);
  if (sdl == nullptr) return false;
#define TANVEK_FIND(name) \
  if (!Find(sdl, kSdlName, #name, library.name, error)) return false;
  TANVEK_SDL_FUNCTIONS(TANVEK_FIND)
#undef TANVEK_FIND
#if defined(SDL_VIDEO_DRIVER_X11)
  constexpr const char* kX11Name = "libX11.so.6";
  void* x11 = Open(kX11Name, error);
  if (x11 == nullptr) return false;
#define TANVEK_FIND(name) \
  if (!Find(x11, kX11Name, #name, library.name, error)) return false;
  TANVEK_X11_FUNCTIONS(TANVEK_FIND)
#undef TANVEK_FIND
#endif
  loaded = true;
  return true;
}

}  // namespace platform::sdl

// The names the driver calls, each passing the call on.
#define TANVEK_PASS_ON(result, name, parameters, arguments) \
  result name parameters { return library.name arguments; }

extern "C" {
TANVEK_PASS_ON(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
               (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
               (pixels, width, height, depth, pitch, format))
TANVEK_PASS_ON(SDL_Window*, SDL_CreateWindow,
               (const char* title, int x, int y, int w, int h, Uint32 flags),
               (title, x, y, w, h, flags))
TANVEK_PASS_ON(void, SDL_DestroyWindow, (SDL_Window * window), (window))
TANVEK_PASS_ON(int, SDL_FillRect, (SDL_Surface * surface, const SDL_Rect* rect, Uint32 colour),
               (surface, rect, colour))
TANVEK_PASS_ON(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
TANVEK_PASS_ON(int, SDL_GetCurrentDisplayMode, (int display, SDL_DisplayMode* mode),
               (display, mode))
TANVEK_PASS_ON(const char*, SDL_GetCurrentVideoDriver, (void), ())
TANVEK_PASS_ON(int, SDL_GetDisplayBounds, (int display, SDL_Rect* rect), (display, rect))
TANVEK_PASS_ON(int, SDL_GetDisplayUsableBounds, (int display, SDL_Rect* rect), (display, rect))
TANVEK_PASS_ON(const char*, SDL_GetError, (void), ())
TANVEK_PASS_ON(Uint64, SDL_GetPerformanceCounter, (void), ())
TANVEK_PASS_ON(Uint64, SDL_GetPerformanceFrequency, (void), ())
TANVEK_PASS_ON(const char*, SDL_GetPixelFormatName, (Uint32 format), (format))
TANVEK_PASS_ON(const char*, SDL_GetPlatform, (void), ())
TANVEK_PASS_ON(Uint32, SDL_GetTicks, (void), ())
TANVEK_PASS_ON(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
TANVEK_PASS_ON(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
TANVEK_PASS_ON(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
TANVEK_PASS_ON(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
TANVEK_PASS_ON(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
TANVEK_PASS_ON(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
TANVEK_PASS_ON(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info),
               (window, info))
TANVEK_PASS_ON(void, SDL_HideWindow, (SDL_Window * window), (window))
TANVEK_PASS_ON(int, SDL_Init, (Uint32 flags), (flags))
TANVEK_PASS_ON(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
TANVEK_PASS_ON(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),
               (format, r, g, b))
TANVEK_PASS_ON(int, SDL_PeepEvents,
               (SDL_Event * events, int count, SDL_eventaction action, Uint32 first, Uint32 last),
               (events, count, action, first, last))
TANVEK_PASS_ON(void, SDL_PumpEvents, (void), ())
TANVEK_PASS_ON(void, SDL_Quit, (void), ())
TANVEK_PASS_ON(void, SDL_RaiseWindow, (SDL_Window * window), (window))
TANVEK_PASS_ON(void, SDL_RestoreWindow, (SDL_Window * window), (window))
TANVEK_PASS_ON(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
TANVEK_PASS_ON(void, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered),
               (window, bordered))
TANVEK_PASS_ON(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
TANVEK_PASS_ON(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
TANVEK_PASS_ON(int, SDL_SetWindowInputFocus, (SDL_Window * window), (window))
TANVEK_PASS_ON(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h))
TANVEK_PASS_ON(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
TANVEK_PASS_ON(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
TANVEK_PASS_ON(void, SDL_ShowWindow, (SDL_Window * window), (window))
TANVEK_PASS_ON(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
TANVEK_PASS_ON(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
TANVEK_PASS_ON(int, SDL_UpdateWindowSurfaceRects,
               (SDL_Window * window, const SDL_Rect* rects, int count), (window, rects, count))
TANVEK_PASS_ON(int, SDL_UpperBlitScaled,
               (SDL_Surface * source, const SDL_Rect* sourceRect, SDL_Surface* target,
                SDL_Rect* targetRect),
               (source, sourceRect, target, targetRect))

#if defined(SDL_VIDEO_DRIVER_X11)
TANVEK_PASS_ON(int, XEventsQueued, (Display * display, int mode), (display, mode))
TANVEK_PASS_ON(int, XFlush, (Display * display), (display))
TANVEK_PASS_ON(int, XFree, (void* data), (data))
TANVEK_PASS_ON(int, XGetWindowProperty,
               (Display * display, Window window, Atom property, long offset, long length,
                Bool remove, Atom wanted, Atom* type, int* format, unsigned long* count,
                unsigned long* left, unsigned char** data),
               (display, window, property, offset, length, remove, wanted, type, format, count,
                left, data))
TANVEK_PASS_ON(Atom, XInternAtom, (Display * display, const char* name, Bool onlyIfExists),
               (display, name, onlyIfExists))
TANVEK_PASS_ON(XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))
TANVEK_PASS_ON(int, XSync, (Display * display, Bool discard), (display, discard))
#endif
}  // extern "C"

#else  // SDL linked with the program

namespace platform::sdl {
bool LoadLibraries(std::string&) { return true; }
}  // namespace platform::sdl

#endif
