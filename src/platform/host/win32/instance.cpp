// One instance per window class and title, across the processes of one user's logon session.
//
// Creating a top-level window creates the named mutex
//   Local\tanvek-<scope>-<class>_<title>-<hash>
// (class and title cut down to [A-Za-z0-9_-], the hash of their exact text keeping different
// names apart) and keeps it for the life of the process: of two starts at the same moment only
// one creates it, and Windows lets it go with the process, however that ends. The holder then
// serves the named pipe \\.\pipe\tanvek-<scope>-<class>_<title>-<hash>, polled without waiting
// from PeekMessageW, through which another process asks it to raise its window:
//   client: "raise\n"   server: "ok\n", then it lets the client go.
// The pipe admits only this user (its security descriptor), and the client talks only to a
// server process of this user, which it first allows to take the foreground
// (AllowSetForegroundWindow): Windows gives the foreground only to a process that the one in
// front allows, and the second start is the program the player has just started.
//
// <scope> is the user's SID and the session number, so that other users and other sessions
// never meet our objects (pipe names are not kept per session). When XDG_RUNTIME_DIR names a
// folder (a Linux session running Wine, or a test that wants instances of its own), a hash of
// it is added: each runtime folder is a scope of its own, as on POSIX hosts.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/host/host.h"
#include "platform/host/win32/api.h"

namespace platform {

namespace {

constexpr uint32_t kClientTimeoutMs = 2000;

struct Owned {
  std::string name;
  std::unique_ptr<win32::NamedMutex> mutex;
  std::unique_ptr<win32::PipeServer> pipe;
};

std::vector<Owned> owned;
std::string foundName;  // the instance FindWindowW found last
bool warned = false;

void Warn(const std::string& text) {
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "tanvek: running without single-instance protection: %s\n", text.c_str());
}

uint32_t Fnv1a(const std::string& text, uint32_t hash = 2166136261u) {
  for (char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The scope and the names, or empty when this user's session cannot be told.
std::string ObjectName(const std::u16string& className, const std::u16string& windowName) {
  std::string scope = win32::SessionScope();
  if (scope.empty()) return {};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    char folder[16];
    std::snprintf(folder, sizeof folder, ".%08x", static_cast<unsigned>(Fnv1a(runtime)));
    scope += folder;
  }
  return host::InstanceName(className, windowName, scope);
}

}  // namespace

namespace host {

Claim ClaimInstance(const std::u16string& className, const std::u16string& windowName) {
  const std::string name = ObjectName(className, windowName);
  if (name.empty()) {
    Warn("this user's logon session cannot be told");
    return Claim::Unavailable;
  }
  for (const Owned& o : owned) {
    if (o.name == name) return Claim::Owned;
  }
  Owned claim;
  claim.name = name;
  uint32_t error = 0;
  switch (win32::NamedMutex::Create(name, claim.mutex, error)) {
    case win32::NamedMutex::Result::Exists:
      return Claim::HeldElsewhere;
    case win32::NamedMutex::Result::Failed:
      Warn("Local\\" + name + ": " + win32::ErrorText(error));
      return Claim::Unavailable;
    case win32::NamedMutex::Result::Created:
      break;
  }
  // Without an endpoint the mutex still keeps a second instance out; it just cannot be raised.
  claim.pipe = win32::PipeServer::Create(name, error);
  if (claim.pipe == nullptr) {
    std::fprintf(stderr, "tanvek: a second start cannot bring this one to the front: %s: %s\n",
                 ("\\\\.\\pipe\\" + name).c_str(), win32::ErrorText(error).c_str());
  }
  owned.push_back(std::move(claim));
  return Claim::Owned;
}

bool FindRemoteInstance(const std::u16string& className, const std::u16string& windowName) {
  foundName.clear();
  const std::string name = ObjectName(className, windowName);
  if (name.empty() || !win32::NamedMutex::Exists(name) || !win32::PipeExists(name)) return false;
  foundName = name;
  return true;
}

bool RaiseRemoteInstance() {
  if (foundName.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::string reply;
  return win32::PipeRequest(foundName, "raise\n", reply, kClientTimeoutMs) && reply == "ok\n";
}

void PollInstanceEndpoints() {
  for (Owned& o : owned) {
    if (o.pipe == nullptr) continue;
    o.pipe->Poll([](const std::string& request) -> std::string {
      if (request != "raise") return {};
      if (CurrentDriver() != nullptr) CurrentDriver()->Raise();
      return "ok\n";
    });
  }
}

// The pipes are looked at on every pass; there is no descriptor to sleep on.
int InstanceEndpointDescriptors(int* fds, int capacity) {
  (void)fds;
  (void)capacity;
  return 0;
}

void PollInstanceEndpointsNow() { PollInstanceEndpoints(); }

void ResetInstances() {
  owned.clear();
  foundName.clear();
  warned = false;
}

}  // namespace host

}  // namespace platform
