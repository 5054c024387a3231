// libFuzzer target: any bytes as a bitmap file, decoded by our decoder and by SDL's (the
// decoder it follows). For every file whose headers pass our checks, both must accept or both
// refuse it, and what both accept must have the same size and the same blue, green and red in
// every pixel. Files our checks refuse are not given to SDL, which would allocate whatever
// size they declare.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "memory_file.h"
#include "platform/core/bitmap_decoder.h"

namespace {

// A decoded pixel's blue, green and red.
uint32_t Rgb(const uint8_t* pixel) {
  return static_cast<uint32_t>(pixel[0] | pixel[1] << 8 | pixel[2] << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile input("tanvek-fuzz-bitmap-vs-sdl");
  input.Write(data, size);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(input.path().c_str(), "rb"),
                                                       &std::fclose);
  if (file == nullptr) std::abort();

  platform::BitmapHeaders headers;
  DWORD error = platform::ReadBitmapHeaders(file.get(), static_cast<int64_t>(size), headers);
  if (error == ERROR_SUCCESS) error = platform::CheckBitmapDecodable(headers);
  if (error != ERROR_SUCCESS) return 0;
  std::unique_ptr<platform::DecodedBitmap> ours =
      platform::DecodeBitmap(file.get(), headers, error);
  if (ours == nullptr && error == ERROR_NOT_ENOUGH_MEMORY) return 0;

  SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
  SDL_Surface* theirs =
      loaded == nullptr ? nullptr : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if ((ours == nullptr) != (theirs == nullptr)) {
    std::fprintf(stderr, "ours %s, SDL's %s (%s)\n", ours ? "decoded" : "refused",
                 theirs ? "decoded" : "refused", SDL_GetError());
    std::abort();
  }
  if (ours == nullptr) return 0;
  if (ours->width != theirs->w || ours->height != theirs->h) std::abort();
  for (int y = 0; y < theirs->h; ++y) {
    const uint8_t* a = ours->pixels.get() + y * ours->stride;
    const uint8_t* b = static_cast<const uint8_t*>(theirs->pixels) + y * theirs->pitch;
    for (int x = 0; x < theirs->w; ++x) {
      if (Rgb(a + 4 * x) != Rgb(b + 4 * x)) {
        std::fprintf(stderr, "(%d, %d): ours %06X, SDL's %06X\n", x, y, Rgb(a + 4 * x),
                     Rgb(b + 4 * x));
        std::abort();
      }
    }
  }
  SDL_FreeSurface(theirs);
  return 0;
}
