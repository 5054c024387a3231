// The signals that close the game's window as its close button does.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform::sdl {

// Signals that end the run as closing the window does: SIGINT (Ctrl+C), SIGTERM (a polite
// kill, a session ending) and SIGHUP (the terminal it was started from closed). The handler
// only notes the signal; the next poll closes the window, so the run ends as "Quit" ends it:
// the log finished, the single-instance socket removed, the screenshot written. SIGQUIT keeps
// its default, an immediate end with a core dump: it is the user's way (Ctrl+\) to stop a game
// that no longer polls and to get a picture of where it hung, which a polite close could give
// neither; the next start takes over the socket it leaves.
#ifdef SIGHUP
inline constexpr int kCloseSignals[] = {SIGHUP, SIGINT, SIGTERM};
#else
// Windows has no SIGHUP; its C runtime raises SIGINT for Ctrl+C and Ctrl+Break in the console
// the game was started from.
inline constexpr int kCloseSignals[] = {SIGINT, SIGTERM};
#endif

// The name the log gives a close signal ("SIGINT").
const char* CloseSignalName(int number);

// Installs the handler for each close signal that has its default action; one that the game
// was started with ignored (nohup, a background job) stays ignored. The destructor puts back
// what was.
class CloseSignals {
 public:
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // The signal that arrived since the last call, or 0.
  static int Take();
  // Whether one has arrived and not been taken yet.
  static bool Pending();

 private:
#ifdef _WIN32
  void (*previous_[std::size(kCloseSignals)])(int) = {};
#else
  struct sigaction previous_[std::size(kCloseSignals)]{};
#endif
  bool installed_[std::size(kCloseSignals)] = {};
};

}  // namespace platform::sdl
