// What the pieces of the platform core tell each other; not for drivers or the game.
#pragma once

#include <cstdio>
#include <string>

#include "platform/wince.h"

namespace platform {

// For the input translator (input.cpp): post a message to the game's main window as the
// window system would. Dropped while no main window exists. Drivers feed input into their sink
// instead.
void PostHostMessage(UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform

namespace platform::internal {

// Each piece forgets its state (ResetCore calls them all).
void ResetQueue();
void ResetWindows();
void ResetGapi();
void ResetCrt();
void ResetModule();
void ResetInput();
void ResetFrames();

// The tick count GetTickCount handed out last (queue.cpp).
DWORD LastTick();

// GXEndDraw presented a frame; its pixels stay where they are until the next one, or until
// FrameStoreReleasing, which GAPI calls before it frees or moves the store they lie in.
void FramePresented(const uint16_t* pixels, int width, int height);
void FrameStoreReleasing();

// True for a live window of this process (window.cpp).
bool IsWindowHandle(HWND window);

// The window-handle value that stands for the other instance's window.
constexpr uintptr_t kRemoteWindow = 0x20000;

}  // namespace platform::internal
