// Putting the game's frames on the window. Frames go to the window's own surface, turned and
// scaled here by whole numbers, and only what changed is handed to the window system. An SDL
// renderer would do the scaling, but without a graphics card (a software GL, a virtual X
// server) it spends several times the whole game's time on it; writing the scaled pixels once
// and handing them to the window system is cheap everywhere.
//
// Free of SDL: the presenter decides what to paint, draw and hand over, and a Screen (the
// window's surface, in the driver) does it, so that tests can watch it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/frames.h"
#include "platform/sdl/window_mapping.h"

namespace platform::sdl {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// Writes a landscape picture (width x height RGB565 pixels) scaled by a whole number into a
// 32-bit target whose first pixel is the picture's top-left corner: each picture pixel
// becomes a scale x scale block of palette[pixel], or without a palette of the pixel as
// 0x00RRGGBB (each channel's top bits repeated into its low ones). The target must hold the whole
// scaled picture; targetPitch is in pixels. With previous, the picture the target already shows,
// only the runs of kScaleChunk pixels that differ from it are written.
// With changed, it is set to the rectangles, in picture pixels, that were written: each band
// of consecutive rows with changed runs, as wide as those runs reach (the whole picture without
// previous). Bands closer than kBandGap rows merge, and past kMaxChangedRects all are one.
constexpr int kScaleChunk = 32;
constexpr int kBandGap = 4;
constexpr int kMaxChangedRects = 16;
void ScaleLandscape(const uint16_t* picture, const uint16_t* previous, int width, int height,
                    int scale, const uint32_t* palette, uint32_t* target, int targetPitch,
                    std::vector<Rect>* changed = nullptr);

// The window's surface as the presenter sees it.
struct ScreenSurface {
  const void* identity = nullptr;  // a new surface has a new one
  int width = 0;
  int height = 0;
  bool direct = false;  // 32-bit pixels the presenter may write through Lock
};

// What the presenter paints with; the driver's is the window's surface.
class Screen {
 public:
  virtual ~Screen() = default;
  // The window's surface as it is now; false when the window has none.
  virtual bool Get(ScreenSurface& surface) = 0;
  // Paints the rectangle black, or all of the surface for null.
  virtual void FillBlack(const Rect* rect) = 0;
  // For a direct surface: its first pixel, its pitch in pixels and its value for each RGB565
  // colour (null for a surface of 0x00RRGGBB pixels, which are worked out instead), valid until
  // Unlock. False when the surface cannot be written now.
  virtual bool Lock(uint32_t*& pixels, int& pitch, const uint32_t*& palette) = 0;
  virtual void Unlock() = 0;
  // Any other surface: the picture converted and scaled to fill target (clipped to the
  // surface). False when it could not be drawn.
  virtual bool Blit(const uint16_t* picture, int width, int height, const Rect& target) = 0;
  // Hands the surface's rectangles, or all of it, to the window system.
  virtual void Update(const std::vector<Rect>& rects) = 0;
  virtual void UpdateAll() = 0;
};

class Presenter {
 public:
  // Frames come from frameSource (the core keeps the latest); times are counts of a counter
  // running countsPerMs a millisecond.
  Presenter(FrameView (*frameSource)(), double countsPerMs);

  // A frame was handed over; FrameChanged when it differs from the one before, at counter now.
  void FrameHanded() { haveFrame_ = true; }
  void FrameChanged(uint64_t now) {
    unshown_ = true;
    lastChange_ = now;
  }
  bool HaveFrame() const { return haveFrame_; }
  // The window lost its contents (exposed, resized, shown again).
  void NeedRedraw() { needRedraw_ = true; }
  // The window's surface was made anew: paint it all.
  void SurfaceReplaced() {
    paintedSurface_ = nullptr;
    needRedraw_ = true;
  }
  // The window was shown at counter now; and how often the display refreshes.
  void WindowShown(uint64_t now) { shownAt_ = now; }
  void SetShowInterval(uint64_t counts) { showInterval_ = counts; }

  // The picture's size: the latest frame's turned to landscape.
  int PictureWidth() const;
  int PictureHeight() const;

  // Whether a frame or a redraw waits to be put on the window.
  bool Waiting() const { return unshown_ || needRedraw_; }
  // Whether to put the picture on the shown window now, at counter now; justChanged when the
  // frame changed in this very call. Then Render does it and Rendered notes it.
  bool Due(bool justChanged, bool shown, uint64_t now) const;
  // Paints the letterbox where the surface is new, draws what changed of the picture and hands
  // it to the window system. False when there was no surface to draw on.
  bool Render(Screen& screen);
  void Rendered(uint64_t now);

 private:
  bool DrawPicture(Screen& screen, const ScreenSurface& surface, const Viewport& viewport,
                   const std::vector<uint16_t>& picture, const std::vector<uint16_t>* previous);
  uint64_t MsToCounts(double ms) const { return static_cast<uint64_t>(ms * countsPerMs_); }

  FrameView (*frameSource_)();
  double countsPerMs_;
  // Whether a frame has been handed over, and the latest one's landscape picture.
  bool haveFrame_ = false;
  std::vector<uint16_t> landscape_;
  bool unshown_ = false;     // the latest frame has not been put on the screen yet
  bool needRedraw_ = false;  // the window lost its contents (exposed, resized)
  // The landscape picture the window surface holds, and whether it holds it.
  std::vector<uint16_t> shownPicture_;
  bool surfaceHolds_ = false;
  // What the last drawing changed, when it drew only the changes, and the same in window pixels.
  bool partial_ = false;
  std::vector<Rect> changed_;
  std::vector<Rect> updateRects_;
  // The letterbox was painted for this surface and size.
  const void* paintedSurface_ = nullptr;
  int paintedWidth_ = 0;
  int paintedHeight_ = 0;
  uint64_t lastChange_ = 0;
  uint64_t lastShow_ = 0;
  bool everShown_ = false;
  uint64_t shownAt_ = 0;  // when the window was last shown
  uint64_t showInterval_ = 0;
};

}  // namespace platform::sdl
