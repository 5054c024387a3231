// What the pieces of the platform core tell each other; not for drivers or the game.
#pragma once

#include <string>

#include "platform/wince.h"

namespace platform::internal {

// Each piece forgets its state (ResetCore calls them all).
void ResetQueue();
void ResetWindows();
void ResetGapi();
void ResetCrt();
void ResetModule();
void ResetInstances();

// True for a live window of this process (window.cpp).
bool IsWindowHandle(HWND window);

// Single instance across processes (instance.cpp).
enum class Claim {
  Owned,          // this process now holds the class and title (or already did)
  HeldElsewhere,  // another process holds them: the window must not be created
  Unavailable,    // no usable place for the lock: run without single-instance protection
};
Claim ClaimInstance(const std::u16string& className, const std::u16string& windowName);
// True when another process holds the class and title and listens on its endpoint; the
// endpoint is remembered for RaiseRemoteInstance.
bool FindRemoteInstance(const std::u16string& className, const std::u16string& windowName);
// Asks the instance found last to raise its window; true when it answered.
bool RaiseRemoteInstance();
// Accepts and answers pending requests on our endpoints; called from PeekMessageW.
void PollInstanceEndpoints();
// A connected peer of our own user, whose request is read and answered from now on (each one
// accepted comes through here); closed at once while too many are waiting.
void AdoptConnection(int fd);
// Reads what the waiting peers have sent, answers each whole request and closes the peers that
// are done, have said too much, or have waited too long.
void ServeConnections();

// The window-handle value that stands for the other instance's window.
constexpr uintptr_t kRemoteWindow = 0x20000;

}  // namespace platform::internal
