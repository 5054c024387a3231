// Single instance in a WebAssembly runtime: one page (or one node process) is one instance,
// with nothing beside it to find or raise, so every claim is ours.
#include "platform/host/host.h"

namespace platform::host {

Claim ClaimInstance(const std::u16string& className, const std::u16string& windowName) {
  (void)className;
  (void)windowName;
  return Claim::Owned;
}

bool FindRemoteInstance(const std::u16string& className, const std::u16string& windowName) {
  (void)className;
  (void)windowName;
  return false;
}

bool RaiseRemoteInstance() { return false; }

void PollInstanceEndpoints() {}

int InstanceEndpointDescriptors(int* fds, int capacity) {
  (void)fds;
  (void)capacity;
  return 0;
}

void PollInstanceEndpointsNow() {}

void ResetInstances() {}

}  // namespace platform::host
