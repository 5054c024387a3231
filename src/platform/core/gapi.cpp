// The emulated GAPI screen: a frame-buffer store laid out by the configured pitches, read back
// through the same pitches into a packed native image for the driver at GXEndDraw.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/core_internal.h"
#include "platform/gx.h"
#include "platform/testing.h"

namespace platform {

namespace {

// Larger layouts are refused rather than allocated.
constexpr int64_t kMaxSide = 4096;
constexpr int64_t kMaxPitch = 65536;

struct Layout {
  GXDisplayProperties properties{};
  std::vector<uint8_t> store;
  size_t baseOffset = 0;  // of pixel (0, 0) in store
};

ScreenConfig screen;
GapiCounters counters;
bool displayOpen = false;
Layout layout;
bool haveLayout = false;
std::vector<uint16_t> packed;

bool SameProperties(const GXDisplayProperties& a, const GXDisplayProperties& b) {
  return a.cxWidth == b.cxWidth && a.cyHeight == b.cyHeight && a.cbxPitch == b.cbxPitch &&
         a.cbyPitch == b.cbyPitch && a.cBPP == b.cBPP && a.ffFormat == b.ffFormat;
}

// Sizes the store so that every pixel base + x * cbxPitch + y * cbyPitch lies inside it, and
// so does a packed block of width * height pixels from the base, for callers that ignore the
// pitches. False for a layout we will not allocate.
bool Arrange(const GXDisplayProperties& p) {
  const int64_t width = p.cxWidth;
  const int64_t height = p.cyHeight;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  if (p.cbxPitch < -kMaxPitch || p.cbxPitch > kMaxPitch || p.cbyPitch < -kMaxPitch ||
      p.cbyPitch > kMaxPitch || p.cBPP < 1 || p.cBPP > 32) {
    return false;
  }
  const int64_t pixelBytes = (p.cBPP + 7) / 8;
  const int64_t dx = (width - 1) * p.cbxPitch;
  const int64_t dy = (height - 1) * p.cbyPitch;
  const int64_t low = std::min({int64_t{0}, dx, dy, dx + dy});
  const int64_t high =
      std::max({dx, dy, dx + dy, width * height * pixelBytes - pixelBytes}) + pixelBytes;
  internal::FrameStoreReleasing();
  layout.properties = p;
  // Pixel (0, 0) goes half a page into a page, on a cache line: the game's back buffer, a large
  // allocation of its own, begins a few bytes into a page, and a copy between two buffers at
  // the same place in their pages has its loads wait on its stores (the processor tells them
  // apart by the address's low 12 bits only).
  constexpr size_t kPage = 4096;
  constexpr size_t kPlace = kPage / 2;
  layout.store.assign(static_cast<size_t>(high - low) + kPage, 0);
  const auto origin = reinterpret_cast<uintptr_t>(layout.store.data()) + static_cast<size_t>(-low);
  layout.baseOffset = static_cast<size_t>(-low) + (kPlace - origin % kPage + kPage) % kPage;
  haveLayout = true;
  return true;
}

uint8_t* Base() { return layout.store.data() + layout.baseOffset; }

void ReadPitched(const uint8_t* base, const GXDisplayProperties& p, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ptrdiff_t offset =
          static_cast<ptrdiff_t>(x) * p.cbxPitch + static_cast<ptrdiff_t>(y) * p.cbyPitch;
      uint16_t pixel;
      std::memcpy(&pixel, base + offset, sizeof pixel);
      packed[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
}

}  // namespace

ScreenConfig& Screen() { return screen; }
const GapiCounters& Gapi() { return counters; }

namespace internal {
void ResetGapi() {
  FrameStoreReleasing();
  screen = ScreenConfig{};
  counters = GapiCounters{};
  displayOpen = false;
  layout = Layout{};
  haveLayout = false;
  packed.clear();
}
}  // namespace internal

}  // namespace platform

using namespace platform;

int GXOpenDisplay(HWND window, DWORD flags) {
  (void)window;
  (void)flags;
  ++counters.opens;
  if (screen.failOpen) {
    SetLastError(screen.openError);
    return 0;
  }
  displayOpen = true;
  return 1;
}

int GXCloseDisplay() {
  ++counters.closes;
  const bool wasOpen = displayOpen;
  displayOpen = false;
  counters.drawing = false;
  internal::FrameStoreReleasing();
  layout = Layout{};
  haveLayout = false;
  return wasOpen ? 1 : 0;
}

void* GXBeginDraw() {
  if (!displayOpen || counters.suspended || screen.failBeginDraw) return nullptr;
  if (!haveLayout || !SameProperties(layout.properties, screen.properties)) {
    if (!Arrange(screen.properties)) return nullptr;
  }
  ++counters.beginDraws;
  counters.drawing = true;
  return Base();
}

int GXEndDraw() {
  ++counters.endDraws;
  if (!counters.drawing) return 0;
  counters.drawing = false;
  const GXDisplayProperties& p = layout.properties;
  const int width = static_cast<int>(p.cxWidth);
  const int height = static_cast<int>(p.cyHeight);
  // Only the 16-bit RGB565 layout reaches the host; other depths are drawn into and dropped.
  if (p.cBPP != 16) return 1;
  const uint8_t* base = Base();
  const uint16_t* frame = nullptr;
  if (p.cbxPitch == 2 && p.cbyPitch == 2 * width &&
      reinterpret_cast<uintptr_t>(base) % alignof(uint16_t) == 0) {
    // The device's own layout: the driver reads the frame buffer as it stands, with no copy.
    frame = reinterpret_cast<const uint16_t*>(base);
  } else {
    if (packed.size() != static_cast<size_t>(width) * height) {
      internal::FrameStoreReleasing();
      packed.resize(static_cast<size_t>(width) * height);
    }
    ReadPitched(base, p, width, height);
    frame = packed.data();
  }
  internal::FramePresented(frame, width, height);
  if (CurrentDriver() != nullptr) CurrentDriver()->PresentFrame(frame, width, height);
  return 1;
}

GXDisplayProperties GXGetDisplayProperties() { return screen.properties; }

int GXIsDisplayDRAMBuffer() { return screen.dramBuffer ? 1 : 0; }

int GXSuspend() {
  ++counters.suspends;
  counters.suspended = true;
  return 1;
}

int GXResume() {
  ++counters.resumes;
  counters.suspended = false;
  return 1;
}
