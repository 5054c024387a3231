// Bitmap files decoded by SDL's BMP decoder, the picture turned into a 32-bit surface.
#include <SDL.h>

#include <cstring>

#include "platform/host/host.h"

namespace platform::host {

namespace {

class SdlBitmap : public DecodedBitmap {
 public:
  explicit SdlBitmap(SDL_Surface* surface) : surface_(surface) {
    width = surface->w;
    height = surface->h;
    stride = surface->pitch;
    pixels = static_cast<uint8_t*>(surface->pixels);
  }
  ~SdlBitmap() override { SDL_FreeSurface(surface_); }
  SdlBitmap(const SdlBitmap&) = delete;
  SdlBitmap& operator=(const SdlBitmap&) = delete;

 private:
  SDL_Surface* surface_;
};

}  // namespace

std::unique_ptr<DecodedBitmap> DecodeBitmapFile(std::FILE* file, DWORD& error) {
  SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
  if (stream == nullptr) {
    std::fclose(file);
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  SDL_ClearError();
  SDL_Surface* picture = SDL_LoadBMP_RW(stream, 1);
  if (picture == nullptr) {
    // SDL_OutOfMemory's own wording; any other refusal is the file's.
    const bool outOfMemory = std::strcmp(SDL_GetError(), "Out of memory") == 0;
    error = outOfMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_BAD_FORMAT;
    return nullptr;
  }
  // ARGB8888 is, byte by byte in memory, blue, green, red, alpha: a 32-bit DIB's layout.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(picture);
  if (converted == nullptr) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  return std::make_unique<SdlBitmap>(converted);
}

}  // namespace platform::host
