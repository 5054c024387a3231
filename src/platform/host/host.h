// What the platform core needs of the operating system and of the libraries it stands on: the
// core itself is standard C++ only. One implementation per host (host/posix/ for Linux and
// other POSIX systems) or per library (the file is named after the library it uses).
#pragma once

#include <cstdint>
#include <string>

#include "platform/wince.h"

namespace platform::host {

// The running executable's resolved path, in the host's spelling (UTF-8, '/'); empty when the
// host will not say.
std::string ExecutablePath();

// Writes width x height 8-bit RGB pixels (rows of width * 3 bytes, top first) as a PNG file;
// false with a message naming the file when it cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height,
              std::string& error);

// Single instance across the processes of one user (host/posix/instance.cpp): the class and
// title of a top-level window are claimed when it is created; another process that holds them
// can be found and asked to raise its window.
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
// Accepts and answers pending requests on our endpoints, raising our window through the
// driver; called from PeekMessageW, never waits.
void PollInstanceEndpoints();

// Lets go of every claim, as a process that ends would (ResetCore, for tests).
void ResetInstances();

}  // namespace platform::host
