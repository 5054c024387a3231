// A replay turned into video: a driver in front of the replay that samples the frames the game
// presents at 60 a second of the run's own clock and writes them as a YUV4MPEG2 stream (.y4m),
// which every encoder reads. Nothing is played again for the video: each of its frames is one
// the game drew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/host/output_file.h"

namespace platform {

// Frames a second of video, and the scale of the landscape picture when none is asked for: at an
// even scale each of the game's pixels is whole 2x2 blocks, so the 4:2:0 colour loses nothing.
constexpr int kVideoFramesPerSecond = 60;
constexpr int kDefaultVideoScale = 2;

// The tick, in milliseconds from the run's first tick count, that video frame index shows: the
// last frame the game presented at or before it.
constexpr uint64_t VideoSampleTick(uint64_t index) { return index * 1000 / kVideoFramesPerSecond; }
// How many video frames a run of this many milliseconds (from its first tick count to its last)
// gives: one for each sample tick from 0 to the end, the end included.
constexpr uint64_t VideoFrameCount(uint64_t milliseconds) {
  return ((milliseconds + 1) * kVideoFramesPerSecond + 999) / 1000;
}

// One landscape picture as the video's Y, Cb and Cr planes (4:2:0), at a whole scale: BT.601 in
// limited range (Y 16..235, Cb and Cr 16..240), from the picture's 8-bit components,
//   Y  = ((66 R + 129 G + 25 B + 128) >> 8) + 16
//   Cb = ((-38 R - 74 G + 112 B + 128) >> 8) + 128
//   Cr = ((112 R - 94 G - 18 B + 128) >> 8) + 128
// (>> rounding towards minus infinity), and each Cb and Cr sample the mean of the four pixels'
// of its 2x2 block, (sum + 2) / 4.
void LandscapeToYuv420(const uint16_t* native, int nativeWidth, int nativeHeight, int scale,
                       std::vector<uint8_t>& planes);

// Writes the video of the run the driver in front of which it stands (a replay): the stream's
// header at Open, then, as the run's clock passes each sample tick, the frame the game presented
// last at or before it (black before the game's first), and at Close the frames up to the run's
// last tick. The clock is the tick counts the game is handed, from the first.
class VideoDriver : public DriverInFront {
 public:
  VideoDriver(Driver& inner, int scale);

  // False with a message naming the file when it cannot be created ("-": standard output).
  bool Open(const std::string& path, std::string& error);
  // Writes the frames still due and puts the file in place; false with a message when it was
  // not written in full. A video destroyed before Close leaves no file.
  bool Close(std::string& error);
  // The frames written so far.
  uint64_t Frames() const { return written_; }

  uint32_t Ticks() override;
  void Poll() override { inner_.Poll(); }
  void PollBriefly() override { inner_.PollBriefly(); }
  void PresentFrame(const uint16_t* pixels, int width, int height) override;

 private:
  // Writes every frame whose sample tick is before the run's time end (ms from the first tick).
  void WriteUntil(uint64_t end);

  host::OutputFile file_;
  int scale_;
  bool started_ = false;  // a tick count has been handed
  uint32_t firstTick_ = 0;
  uint32_t lastTick_ = 0;
  uint64_t now_ = 0;  // milliseconds from the first tick count to the last one handed
  uint64_t written_ = 0;
  // The frame presented last, kept as it was presented, and the planes made from it.
  std::vector<uint16_t> frame_;
  int width_ = 0;
  int height_ = 0;
  bool converted_ = false;
  std::vector<uint8_t> planes_;
};

}  // namespace platform
