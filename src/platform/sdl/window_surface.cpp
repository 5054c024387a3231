/*
 * Lets the presenter paint SDL's window surface, either directly as 32-bit pixels between Lock and
 * Unlock, or through Blit, which leaves the conversion to SDL. Get must succeed first: it stores
 * the surface that the painting methods use without a check. Update or UpdateAll then brings the
 * painted pixels to the window.
 */
#include "platform/sdl/window_surface.h"

#include "platform/landscape.h"

namespace platform::sdl {

bool WindowSurface::Get(ScreenSurface& surface) {
  // Fetched anew on each call, because a resize invalidates the old surface; SDL owns it, so it is
  // not freed here.
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return false;
  surface.identity = surface_;
  surface.width = surface_->w;
  surface.height = surface_->h;
  // Lock hands out uint32_t pixels and a pitch counted in them, so a row must be a whole number of
  // 4-byte pixels.
  surface.direct = surface_->format->BytesPerPixel == 4 && surface_->pitch % 4 == 0;
  return true;
}

void WindowSurface::FillBlack(const Rect* rect) {
  // Mapped rather than written as 0: in a format with alpha, opaque black has its alpha bits set.
  const Uint32 black = SDL_MapRGB(surface_->format, 0, 0, 0);
  if (rect == nullptr) {
    SDL_FillRect(surface_, nullptr, black);
    return;
  }
  const SDL_Rect area{rect->x, rect->y, rect->width, rect->height};
  SDL_FillRect(surface_, &area, black);
}

void WindowSurface::UpdatePalette(const SDL_PixelFormat* format) {
  // The table is kept while the format stays the same, so a further Lock does not refill 65536
  // entries.
  if (format->format == paletteFormat_ && !palette_.empty()) return;
  palette_.resize(65536);
  for (uint32_t colour = 0; colour < 65536; ++colour) {
    const Rgb8 c = ExpandRgb565(static_cast<uint16_t>(colour));
    // What SDL_MapRGB gives for a format without a palette, without a call per colour.
    palette_[colour] = format->palette != nullptr
                           ? SDL_MapRGB(format, c.r, c.g, c.b)
                           : (static_cast<uint32_t>(c.r >> format->Rloss) << format->Rshift) |
                                 (static_cast<uint32_t>(c.g >> format->Gloss) << format->Gshift) |
                                 (static_cast<uint32_t>(c.b >> format->Bloss) << format->Bshift) |
                                 format->Amask;
  }
  paletteFormat_ = format->format;
}

bool WindowSurface::Lock(uint32_t*& pixels, int& pitch, const uint32_t*& palette) {
  const SDL_PixelFormat* format = surface_->format;
  // The usual surface, 0x00RRGGBB: the presenter works the colours out, without a table.
  const bool xrgb = format->palette == nullptr && format->Rshift == 16 && format->Gshift == 8 &&
                    format->Bshift == 0 && format->Rloss == 0 && format->Gloss == 0 &&
                    format->Bloss == 0 && format->Amask == 0;
  if (xrgb) {
    paletteFormat_ = format->format;
  } else {
    UpdatePalette(format);
  }
  // On false nothing is locked and the outputs are not set, so no Unlock may follow.
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
  pixels = static_cast<uint32_t*>(surface_->pixels);
  // From bytes to pixels: 2560 bytes a row become 640.
  pitch = surface_->pitch / 4;
  palette = xrgb ? nullptr : palette_.data();
  return true;
}

void WindowSurface::Unlock() {
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
}

// The source surface only wraps the caller's pixels, whose rows must follow each other without
// padding; freeing it leaves them alone.
bool WindowSurface::Blit(const uint16_t* picture, int width, int height, const Rect& target) {
  // SDL converts and scales (nearest neighbour) and clips.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint16_t*>(picture), width, height, 16, width * static_cast<int>(sizeof(uint16_t)),
      SDL_PIXELFORMAT_RGB565);
  if (source == nullptr) return false;
  // A copy, since SDL writes the clipped rectangle back into it.
  SDL_Rect area{target.x, target.y, target.width, target.height};
  const bool drawn = SDL_BlitScaled(source, nullptr, surface_, &area) == 0;
  SDL_FreeSurface(source);
  return drawn;
}

void WindowSurface::Update(const std::vector<Rect>& rects) {
  updateRects_.clear();
  for (const Rect& rect : rects) {
    updateRects_.push_back(SDL_Rect{rect.x, rect.y, rect.width, rect.height});
  }
  SDL_UpdateWindowSurfaceRects(window_, updateRects_.data(), static_cast<int>(updateRects_.size()));
}

void WindowSurface::UpdateAll() { SDL_UpdateWindowSurface(window_); }

const char* WindowSurface::FormatName() const {
  return paletteFormat_ != SDL_PIXELFORMAT_UNKNOWN ? SDL_GetPixelFormatName(paletteFormat_)
                                                   : "other";
}

}  // namespace platform::sdl
