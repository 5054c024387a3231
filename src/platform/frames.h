// The frames the game presents (GXEndDraw): the last one, kept in one place for screenshots,
// and their hashes, worked out only when something asks for them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/output_file.h"

namespace platform {

// The last frame presented: packed native RGB565 rows, width x height. Null pixels before the
// first. The pixels stay valid until the next frame is presented.
struct FrameView {
  const uint16_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};
FrameView LastFrame();
// Whether the core compares each frame presented with the one before, keeping for that one copy
// of it: a driver that draws only what changed switches it on. Off at the start (and after
// ResetCore).
void TrackFrameChanges(bool on);
// Whether the last frame presented differs from the one presented before it: true for a first
// frame, one of another size, and any frame presented while frame changes were not tracked.
bool LastFrameChanged();
// A copy of the last frame's pixels; empty before the first.
std::vector<uint16_t> LastFramePixels();

// Writes the last frame as the player sees it (landscape) as PNG, whole or not at all; false
// with a message naming the file when there is no frame yet or the file cannot be written.
bool SaveLastFrame(const std::string& path, std::string& error);
// The same into a file opened beforehand (so that a run is not played for a picture that could
// never be kept), which is committed, or discarded on failure.
bool SaveLastFrame(host::OutputFile& file, std::string& error);

// A frame's hash: 64 bits over its pixel values, the same on every host and byte order.
uint64_t FrameHash(const uint16_t* pixels, size_t count);

// Sees every presented frame, with its number (from 0) and the tick count the game was handed
// last before it. Null for none; not owned.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void OnFrame(uint64_t index, uint32_t tick, const FrameView& frame) = 0;
};
void SetFrameObserver(FrameObserver* observer);

// Hashes frames as they come, hashing a frame again only when it differs from the one before.
class FrameHasher {
 public:
  uint64_t Hash(const FrameView& frame);

 private:
  std::vector<uint16_t> previous_;
  int width_ = 0;
  int height_ = 0;
  uint64_t hash_ = 0;
  bool have_ = false;
};

// The frame-hash file: one line per presented frame, "<index> <tick> <hash>" (decimal, decimal,
// 16 hexadecimal digits).
// Written whole or not at all: a writer destroyed before Close leaves no file.
class FrameHashWriter : public FrameObserver {
 public:
  // False with a message naming the file when it cannot be created ("-": standard output).
  bool Open(const std::string& path, std::string& error);
  // Puts the file in place; false with a message when it could not be written in full.
  bool Close(std::string& error);
  void OnFrame(uint64_t index, uint32_t tick, const FrameView& frame) override;

 private:
  host::OutputFile file_;
  FrameHasher hasher_;
};

}  // namespace platform
