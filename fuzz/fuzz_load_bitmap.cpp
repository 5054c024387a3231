// libFuzzer target: any bytes as a bitmap file. The loader must give either a whole picture or
// the empty image, touch only pixels it owns, and leave no GDI object behind.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "gfx/bitmap_file.h"
#include "platform/core/paths.h"
#include "platform/testing.h"

namespace {

std::string& Directory() {
  static std::string directory;
  return directory;
}

void RemoveDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(Directory(), ec);
}

// One private file, rewritten for every input.
const std::string& InputPath() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tanvek-fuzz-bitmap-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    Directory() = pattern;
    std::atexit(RemoveDirectory);
    return pattern + "/input.bmp";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }
  static const std::u16string widePath = platform::PlatformPath(path);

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
  if (image->width <= 0 || image->height <= 0 || !image->ownsPixels) {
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
