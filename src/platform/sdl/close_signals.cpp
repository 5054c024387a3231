/*
 * Turns a close signal into a value the program can poll: the handler stores the signal's number
 * in one process-wide variable, and Pending and Take read it outside the handler. The constructor
 * keeps its handler only on signals found at their default action, marking them in installed_, and
 * the destructor restores just those.
 */
#include "platform/sdl/close_signals.h"

namespace platform::sdl {
namespace {

// Holds one number, not a queue: a SIGTERM arriving before a SIGINT is taken replaces it.
volatile std::sig_atomic_t pendingSignal = 0;

void NoteCloseSignal(int number) { pendingSignal = number; }

}  // namespace

const char* CloseSignalName(int number) {
  switch (number) {
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
    case SIGINT:
      return "SIGINT";
    default:
      return "SIGTERM";
  }
}

#ifdef _WIN32
// The C runtime's signal(), which has no sigaction: a handler set there serves one signal,
// which is all a close needs.
CloseSignals::CloseSignals() {
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
    // signal() reveals the old handler only by replacing it, so one that was not the default goes
    // straight back below.
    previous_[i] = std::signal(kCloseSignals[i], NoteCloseSignal);
    if (previous_[i] == SIG_ERR) continue;
    if (previous_[i] != SIG_DFL) {
      std::signal(kCloseSignals[i], previous_[i]);
      continue;
    }
    installed_[i] = true;
  }
}

CloseSignals::~CloseSignals() {
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
    if (installed_[i]) std::signal(kCloseSignals[i], previous_[i]);
  }
}
#else
CloseSignals::CloseSignals() {
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
    struct sigaction current {};
    // Passing no new action only queries, so an ignored signal is never disturbed, even briefly.
    if (sigaction(kCloseSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = NoteCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_[i] = sigaction(kCloseSignals[i], &action, &previous_[i]) == 0;
  }
}

CloseSignals::~CloseSignals() {
  for (size_t i = 0; i < std::size(kCloseSignals); ++i) {
    if (installed_[i]) sigaction(kCloseSignals[i], &previous_[i], nullptr);
  }
}
#endif

bool CloseSignals::Pending() { return pendingSignal != 0; }

int CloseSignals::Take() {
  const int number = pendingSignal;
  // Cleared only when nonzero: a signal landing just after a zero was read stays for the next
  // call.
  if (number != 0) pendingSignal = 0;
  return number;
}

}  // namespace platform::sdl
