// The window's own surface, as the presenter paints it: SDL's window surface, its pixel format's
// value for each RGB565 colour, and the window system's updates.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/presenter.h"

namespace platform::sdl {

class WindowSurface final : public Screen {
 public:
  explicit WindowSurface(SDL_Window* window) : window_(window) {}

  bool Get(ScreenSurface& surface) override;
  void FillBlack(const Rect* rect) override;
  bool Lock(uint32_t*& pixels, int& pitch, const uint32_t*& palette) override;
  void Unlock() override;
  bool Blit(const uint16_t* picture, int width, int height, const Rect& target) override;
  void Update(const std::vector<Rect>& rects) override;
  void UpdateAll() override;

  // The pixel format the picture was last written in ("SDL_PIXELFORMAT_RGB888"), or "other"
  // when SDL converted it.
  const char* FormatName() const;

 private:
  void UpdatePalette(const SDL_PixelFormat* format);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // the one Get returned last
  // The surface's value for each RGB565 colour, for its pixel format.
  std::vector<uint32_t> palette_;
  uint32_t paletteFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  std::vector<SDL_Rect> updateRects_;
};

}  // namespace platform::sdl
