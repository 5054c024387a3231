// libFuzzer target: any bytes as a bitmap file. The loader must give either a whole picture or
// the empty image, touch only pixels it owns, and leave no GDI object behind; the header probe
// must declare the size of every picture the loader gives, and refuse no file it decodes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/bitmap_file.h"
#include "memory_file.h"
#include "platform/bitmap_probe.h"
#include "platform/core/paths.h"
#include "platform/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In memory: a run that libFuzzer ends on a finding leaves nothing behind.
  static fuzz::MemoryFile input("tanvek-fuzz-bitmap");
  input.Write(data, size);
  static const std::u16string widePath = platform::PlatformPath(input.path());

  LONG declaredWidth = 0;
  LONG declaredHeight = 0;
  const bool probed =
      platform::ReadBitmapFileSize(widePath.c_str(), &declaredWidth, &declaredHeight);
  const int live = platform::LiveGdiObjects();
  std::unique_ptr<Surface> image = LoadBitmapFile(widePath.c_str());
  if (image == nullptr || platform::LiveGdiObjects() != live || image->useColorKey) {
    std::abort();
  }
  if (image->pixels == nullptr) {
    if (image->width != 0 || image->height != 0 || image->ownsPixels) {
      std::abort();
    }
    return 0;
  }
  if (image->width <= 0 || image->height <= 0 || !image->ownsPixels || !probed ||
      declaredWidth != image->width || declaredHeight != image->height) {
    std::abort();
  }
  // Every pixel is read, so the sanitizers see any that was not written or not allocated.
  uint32_t sum = 0;
  const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  for (size_t i = 0; i < count; ++i) {
    sum = sum * 31 + image->pixels[i];
  }
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
