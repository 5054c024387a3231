// The replay's video: frames sampled at 60 a second of the run's clock, as a YUV4MPEG2 stream.
#include "platform/video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/landscape.h"

namespace platform {

namespace {

constexpr int kWidth = kLandscapeWidth;
constexpr int kHeight = kLandscapeHeight;

struct Yuv {
  uint8_t y;
  uint8_t cb;
  uint8_t cr;
};

// BT.601, limited range, in the integer form the header gives, for every RGB565 value: a video
// converts tens of thousands of frames.
const std::vector<Yuv>& YuvOfEveryPixel() {
  static const std::vector<Yuv> table = [] {
    std::vector<Yuv> colours(65536);
    for (uint32_t pixel = 0; pixel < colours.size(); ++pixel) {
      const Rgb8 c = ExpandRgb565(static_cast<uint16_t>(pixel));
      const int r = c.r;
      const int g = c.g;
      const int b = c.b;
      colours[pixel] = Yuv{static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
                           static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
                           static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
    }
    return colours;
  }();
  return table;
}

size_t PlanesSize(int scale) {
  const size_t luma = static_cast<size_t>(kWidth) * scale * kHeight * scale;
  return luma + luma / 2;
}

}  // namespace

void LandscapeToYuv420(const uint16_t* native, int nativeWidth, int nativeHeight, int scale,
                       std::vector<uint8_t>& planes) {
  const std::vector<Yuv>& table = YuvOfEveryPixel();
  // The landscape picture, (X, Y) = native (nativeWidth - 1 - Y, X), as colours. Kept between
  // calls, as are the planes: a frame is too large to allocate each time.
  static thread_local std::vector<Yuv> colours;
  const int width = nativeHeight;
  const int height = nativeWidth;
  colours.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    Yuv* out = &colours[static_cast<size_t>(row) * width];
    const uint16_t* in = native + (nativeWidth - 1 - row);
    for (int column = 0; column < width; ++column) out[column] = table[in[column * nativeWidth]];
  }
  const int outWidth = width * scale;
  const int outHeight = height * scale;
  // Which picture column each column of the video takes, and of the next one.
  std::vector<int> source(static_cast<size_t>(outWidth) + 1);
  for (int column = 0; column <= outWidth; ++column) {
    source[column] = std::min(column / scale, width - 1);
  }
  const size_t luma = static_cast<size_t>(outWidth) * outHeight;
  planes.resize(luma + luma / 2);
  uint8_t* y = planes.data();
  for (int row = 0; row < outHeight; ++row) {
    const Yuv* line = &colours[static_cast<size_t>(row / scale) * width];
    for (int column = 0; column < outWidth; ++column) *y++ = line[source[column]].y;
  }
  uint8_t* cb = planes.data() + luma;
  uint8_t* cr = cb + luma / 4;
  for (int row = 0; row < outHeight; row += 2) {
    const Yuv* above = &colours[static_cast<size_t>(row / scale) * width];
    const Yuv* below = &colours[static_cast<size_t>((row + 1) / scale) * width];
    for (int column = 0; column < outWidth; column += 2) {
      const Yuv& a = above[source[column]];
      const Yuv& b = above[source[column + 1]];
      const Yuv& c = below[source[column]];
      const Yuv& d = below[source[column + 1]];
      *cb++ = static_cast<uint8_t>((a.cb + b.cb + c.cb + d.cb + 2) / 4);
      *cr++ = static_cast<uint8_t>((a.cr + b.cr + c.cr + d.cr + 2) / 4);
    }
  }
}

VideoDriver::VideoDriver(Driver& inner, int scale) : DriverInFront(inner), scale_(scale) {}

bool VideoDriver::Open(const std::string& path, std::string& error) {
  if (!file_.Open(path, error)) return false;
  // 4:2:0 with the chroma centred in each 2x2 block, progressive, square pixels, limited range.
  std::fprintf(file_.Stream(), "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n",
               kWidth * scale_, kHeight * scale_, kVideoFramesPerSecond);
  return true;
}

uint32_t VideoDriver::Ticks() {
  const uint32_t tick = inner_.Ticks();
  if (!started_) {
    started_ = true;
    firstTick_ = tick;
  } else {
    // Modulo 2^32: the count wraps, the run's clock goes on.
    const uint64_t next = now_ + static_cast<uint32_t>(tick - lastTick_);
    if (next != now_) WriteUntil(next);
    now_ = next;
  }
  lastTick_ = tick;
  return tick;
}

void VideoDriver::PresentFrame(const uint16_t* pixels, int width, int height) {
  // Kept as presented: the game may draw the next frame into the same store before the run's
  // clock moves on.
  if (pixels != nullptr && width == kNativeWidth && height == kNativeHeight) {
    const size_t count = static_cast<size_t>(width) * height;
    if (frame_.size() != count || std::memcmp(frame_.data(), pixels, count * 2) != 0) {
      frame_.assign(pixels, pixels + count);
      width_ = width;
      height_ = height;
      converted_ = false;
    }
  }
  DriverInFront::PresentFrame(pixels, width, height);
}

void VideoDriver::WriteUntil(uint64_t end) {
  std::FILE* stream = file_.Stream();
  if (stream == nullptr) return;
  while (VideoSampleTick(written_) < end) {
    if (!converted_) {
      if (frame_.empty()) {
        // Black, before the game's first frame.
        planes_.assign(PlanesSize(scale_), 128);
        std::fill_n(planes_.begin(), PlanesSize(scale_) * 2 / 3, uint8_t{16});
      } else {
        LandscapeToYuv420(frame_.data(), width_, height_, scale_, planes_);
      }
      converted_ = true;
    }
    std::fputs("FRAME\n", stream);
    std::fwrite(planes_.data(), 1, planes_.size(), stream);
    ++written_;
  }
}

bool VideoDriver::Close(std::string& error) {
  if (!file_.IsOpen()) return true;
  // The frames up to the last tick, that one included.
  WriteUntil(now_ + 1);
  return file_.Commit(error);
}

}  // namespace platform
