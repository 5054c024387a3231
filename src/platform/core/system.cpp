// The last-error code, the C runtime's rand, and ResetCore.
#include <cstdint>

#include "platform/core/core_internal.h"
#include "platform/crt.h"
#include "platform/host/host.h"
#include "platform/testing.h"

namespace {
DWORD lastError = ERROR_SUCCESS;
uint32_t randState = 1;
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

namespace crt {

int rand() {
  // The state wraps modulo 2^32 and the result is its bits 16 to 30, so 0 to 32767. From state 1
  // the next state is 2745024, and the first result is 41.
  randState = randState * 214013u + 2531011u;
  return static_cast<int>((randState >> 16) & 0x7FFF);
}

}  // namespace crt

namespace platform {

namespace internal {
void ResetCrt() { randState = 1; }
}  // namespace internal

void ResetCore() {
  host::ResetInstances();
  internal::ResetQueue();
  internal::ResetWindows();
  internal::ResetGapi();
  internal::ResetCrt();
  internal::ResetModule();
  internal::ResetInput();
  internal::ResetFrames();
  // Cleared last, so that a code set by one of the resets above does not outlive them.
  lastError = ERROR_SUCCESS;
}

}  // namespace platform
