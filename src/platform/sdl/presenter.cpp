#include "platform/sdl/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/landscape.h"

namespace platform::sdl {

namespace {

// An RGB565 pixel as 0x00RRGGBB, each channel's top bits repeated into its low ones, as
// ExpandRgb565 does: arithmetic the compiler does on many pixels at once.
inline uint32_t WidenRgb565(uint32_t pixel) {
  const uint32_t r = (pixel >> 11) & 0x1F;
  const uint32_t g = (pixel >> 5) & 0x3F;
  const uint32_t b = pixel & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Each of count values as scale copies side by side, the scale known to the compiler for the
// common ones.
template <int kScale>
inline void Repeat(const uint32_t* values, int count, uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < kScale; ++k) out[i * kScale + k] = values[i];
  }
}

void RepeatEach(const uint32_t* values, int count, int scale, uint32_t* out) {
  switch (scale) {
    case 2:
      return Repeat<2>(values, count, out);
    case 3:
      return Repeat<3>(values, count, out);
    case 4:
      return Repeat<4>(values, count, out);
    default:
      for (int i = 0; i < count; ++i) {
        for (int k = 0; k < scale; ++k) *out++ = values[i];
      }
  }
}

}  // namespace

void ScaleLandscape(const uint16_t* picture, const uint16_t* previous, int width, int height,
                    int scale, const uint32_t* palette, uint32_t* target, int targetPitch,
                    std::vector<Rect>* changed) {
  if (changed != nullptr) changed->clear();
  const size_t pitch = static_cast<size_t>(targetPitch);
  // The band being gathered: rows bandTop to bandBottom (exclusive), columns left to right.
  int bandTop = -1;
  int bandBottom = 0;
  int left = 0;
  int right = 0;
  const auto closeBand = [&] {
    if (changed == nullptr || bandTop < 0) return;
    changed->push_back(Rect{left, bandTop, right - left, bandBottom - bandTop});
    bandTop = -1;
  };
  for (int row = 0; row < height; ++row) {
    const uint16_t* source = picture + static_cast<size_t>(row) * width;
    const uint16_t* before =
        previous != nullptr ? previous + static_cast<size_t>(row) * width : nullptr;
    uint32_t* line = target + static_cast<size_t>(row) * scale * pitch;
    int rowLeft = width;
    int rowRight = 0;
    for (int start = 0; start < width; start += kScaleChunk) {
      const int count = std::min(kScaleChunk, width - start);
      if (before != nullptr &&
          std::memcmp(source + start, before + start, count * sizeof(uint16_t)) == 0) {
        continue;
      }
      rowLeft = std::min(rowLeft, start);
      rowRight = start + count;
      uint32_t* first = line + static_cast<size_t>(start) * scale;
      uint32_t values[kScaleChunk];
      const uint16_t* run = source + start;
      // At scale 1 the run goes straight into the target.
      uint32_t* widened = scale == 1 ? first : values;
      if (palette != nullptr) {
        for (int i = 0; i < count; ++i) widened[i] = palette[run[i]];
      } else if (count == kScaleChunk) {
        // A whole run: a count the compiler knows, which it widens many pixels at a time.
        for (int i = 0; i < kScaleChunk; ++i) widened[i] = WidenRgb565(run[i]);
      } else {
        for (int i = 0; i < count; ++i) widened[i] = WidenRgb565(run[i]);
      }
      if (scale > 1) RepeatEach(values, count, scale, first);
      const size_t bytes = static_cast<size_t>(count) * scale * sizeof(uint32_t);
      for (int k = 1; k < scale; ++k) std::memcpy(first + k * pitch, first, bytes);
    }
    if (rowRight == 0) continue;
    if (bandTop >= 0 && row - bandBottom >= kBandGap) closeBand();
    if (bandTop < 0) {
      bandTop = row;
      left = rowLeft;
      right = rowRight;
    }
    bandBottom = row + 1;
    left = std::min(left, rowLeft);
    right = std::max(right, rowRight);
  }
  closeBand();
  if (changed != nullptr && changed->size() > static_cast<size_t>(kMaxChangedRects)) {
    Rect all = changed->front();
    int allRight = all.x + all.width;
    for (const Rect& rect : *changed) {
      all.x = std::min(all.x, rect.x);
      allRight = std::max(allRight, rect.x + rect.width);
    }
    all.width = allRight - all.x;
    all.height = changed->back().y + changed->back().height - all.y;
    changed->assign(1, all);
  }
}

namespace {

// A frame that stops changing (menu, explosion, pause) is still shown this long after its last
// change; while playing, a new frame comes every step and is shown right after it.
constexpr uint32_t kSettleMs = 8;
// How long a window shown before the game's first frame waits for it before it is painted black.
constexpr uint32_t kFirstFrameWaitMs = 50;

}  // namespace

Presenter::Presenter(FrameView (*frameSource)(), double countsPerMs)
    : frameSource_(frameSource), countsPerMs_(countsPerMs) {}

int Presenter::PictureWidth() const { return haveFrame_ ? frameSource_().height : kLandscapeWidth; }

int Presenter::PictureHeight() const {
  return haveFrame_ ? frameSource_().width : kLandscapeHeight;
}

bool Presenter::Due(bool justChanged, bool shown, uint64_t now) const {
  if (!shown || !Waiting()) return false;
  // A window shown before the game's first frame is painted black only if that frame is slow
  // to come: painting it first costs the first frame the time of a whole window's update.
  if (!haveFrame_ && now - shownAt_ < MsToCounts(kFirstFrameWaitMs)) return false;
  // A frame that has just changed follows a step: it is shown at once, whatever the display's
  // refresh, so that a step's move is on the screen a pass after it (the next step is a whole
  // 7 ms away). Shown any later, a press's answer would come after frames that were never
  // shown, and the helicopter's climb would show only a step or two after it began. Other
  // frames (a redraw, a picture settling) wait for the refresh, and until the picture has
  // settled.
  if (justChanged && unshown_) return true;
  if (everShown_ && now - lastShow_ < showInterval_) return false;
  if (unshown_ && now - lastChange_ < MsToCounts(kSettleMs)) return false;
  return true;
}

void Presenter::Rendered(uint64_t now) {
  // The black of a window shown before the game's first frame does not hold that frame back.
  if (!haveFrame_) return;
  lastShow_ = now;
  everShown_ = true;
}

bool Presenter::DrawPicture(Screen& screen, const ScreenSurface& surface, const Viewport& viewport,
                            const std::vector<uint16_t>& picture,
                            const std::vector<uint16_t>* previous) {
  const int width = PictureWidth();
  const int height = PictureHeight();
  const bool inside = viewport.x >= 0 && viewport.y >= 0 &&
                      viewport.x + viewport.width <= surface.width &&
                      viewport.y + viewport.height <= surface.height;
  if (inside && surface.direct) {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    const uint32_t* palette = nullptr;
    if (!screen.Lock(pixels, pitch, palette)) return false;
    uint32_t* origin = pixels + static_cast<size_t>(viewport.y) * pitch + viewport.x;
    ScaleLandscape(picture.data(), previous != nullptr ? previous->data() : nullptr, width, height,
                   viewport.scale, palette, origin, pitch, &changed_);
    partial_ = previous != nullptr;
    screen.Unlock();
    return true;
  }
  // Any other surface: the screen converts, scales (nearest neighbour) and clips.
  return screen.Blit(picture.data(), width, height,
                     Rect{viewport.x, viewport.y, viewport.width, viewport.height});
}

bool Presenter::Render(Screen& screen) {
  ScreenSurface surface;
  if (!screen.Get(surface)) return false;
  const Viewport viewport =
      FitLandscape(surface.width, surface.height, PictureWidth(), PictureHeight());
  // The letterbox is painted once for each new surface or size.
  const bool freshSurface = surface.identity != paintedSurface_ || surface.width != paintedWidth_ ||
                            surface.height != paintedHeight_;
  if (freshSurface || !haveFrame_) {
    // Only the letterbox around the picture, when the picture will cover the rest.
    if (!haveFrame_ || viewport.x < 0 || viewport.y < 0) {
      screen.FillBlack(nullptr);
    } else {
      const Rect bands[] = {{0, 0, surface.width, viewport.y},
                            {0, viewport.y + viewport.height, surface.width,
                             surface.height - viewport.y - viewport.height},
                            {0, viewport.y, viewport.x, viewport.height},
                            {viewport.x + viewport.width, viewport.y,
                             surface.width - viewport.x - viewport.width, viewport.height}};
      for (const Rect& band : bands) {
        if (band.width > 0 && band.height > 0) screen.FillBlack(&band);
      }
    }
    paintedSurface_ = surface.identity;
    paintedWidth_ = surface.width;
    paintedHeight_ = surface.height;
    surfaceHolds_ = false;
  }
  partial_ = false;
  if (haveFrame_) {
    if (unshown_) {
      const FrameView frame = frameSource_();
      landscape_.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
      RotateToLandscape(frame.pixels, frame.width, frame.height, landscape_.data());
      // Only what changed since the picture the surface holds is scaled again.
      const bool same = surfaceHolds_ && shownPicture_.size() == landscape_.size();
      surfaceHolds_ =
          DrawPicture(screen, surface, viewport, landscape_, same ? &shownPicture_ : nullptr);
      shownPicture_.swap(landscape_);
    } else if (!surfaceHolds_) {
      surfaceHolds_ = DrawPicture(screen, surface, viewport, shownPicture_, nullptr);
    }
  }
  if (partial_ && !freshSurface && !needRedraw_) {
    // Only what was drawn goes to the window system.
    updateRects_.clear();
    for (const Rect& rect : changed_) {
      updateRects_.push_back(Rect{viewport.x + rect.x * viewport.scale,
                                  viewport.y + rect.y * viewport.scale, rect.width * viewport.scale,
                                  rect.height * viewport.scale});
    }
    if (!updateRects_.empty()) screen.Update(updateRects_);
  } else {
    screen.UpdateAll();
  }
  unshown_ = false;
  needRedraw_ = false;
  return true;
}

}  // namespace platform::sdl
