// What the platform core needs of the operating system and of the libraries it stands on: the
// core itself is standard C++ only. One implementation per host (host/linux/ for Linux, with
// the parts that are plain POSIX, which the browser build shares, in host/posix/; host/win32/;
// host/web/) or per library (the file is named after the library it uses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/wince.h"

namespace platform::host {

// The running executable's resolved path, in the host's spelling (UTF-8, '/'); empty when the
// host will not say.
std::string ExecutablePath();

// Opens an existing file to read it: without waiting (opening a FIFO or some devices would block
// for ever) and only when the file opened is a regular file, the check made on the open file so
// that nothing can be swapped in between. Null with error set to the last-error code:
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY,
// ERROR_BAD_FILE_TYPE (not a regular file) or ERROR_OPEN_FAILED; size gets its size in bytes.
std::FILE* OpenRegularFileToRead(const std::string& path, int64_t& size, DWORD& error);

// Writes width x height 8-bit RGB pixels (rows of width * 3 bytes, top first) as PNG to the
// stream; false with a message naming the file (name) when libpng refuses. Whether the bytes
// reached the file is for the stream's owner to find out.
bool WritePng(std::FILE* stream, const std::string& name, const uint8_t* rgb, int width, int height,
              std::string& error);

// Single instance across the processes of one user (host/linux/instance.cpp): the class and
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
// The descriptors that turn readable when a request comes to our endpoints (the listening
// sockets and the peers being served), for a driver to sleep on beside its window system's;
// up to capacity of them in fds, and how many there are. None where requests come otherwise.
int InstanceEndpointDescriptors(int* fds, int capacity);
// PollInstanceEndpoints at once, however short the time since the last look: for a driver
// woken by one of those descriptors.
void PollInstanceEndpointsNow();

// The name a host gives the claim of a class and title: "tanvek-" and the scope (when there is
// one) and "-", then both texts cut down to [A-Za-z0-9_-] and 40 characters each, joined by
// "_", then "-" and a 32-bit hash of their exact text that keeps different names apart
// (host/instance_name.cpp, shared by every host).
std::string InstanceName(const std::u16string& className, const std::u16string& windowName,
                         const std::string& scope);

// Lets go of every claim, as a process that ends would (ResetCore, for tests).
void ResetInstances();

}  // namespace platform::host
