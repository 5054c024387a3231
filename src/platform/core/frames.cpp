// The last presented frame, frame hashes, and the frame-hash file.
#include "platform/frames.h"

#include <cinttypes>
#include <cstring>

#include "platform/core/core_internal.h"
#include "platform/landscape.h"

namespace platform {

namespace {

FrameView last;
// The last frame's pixels, once the store they lay in is about to go.
std::vector<uint16_t> kept;
uint64_t presented = 0;
FrameObserver* observer = nullptr;
// For LastFrameChanged: whether frames are compared, the frame before and the answer.
bool comparing = false;
std::vector<uint16_t> before;
int beforeWidth = 0;
bool changed = true;

}  // namespace

FrameView LastFrame() { return last; }

void TrackFrameChanges(bool on) {
  comparing = on;
  if (!on) {
    before.clear();
    beforeWidth = 0;
  }
}

bool LastFrameChanged() { return changed; }

std::vector<uint16_t> LastFramePixels() {
  if (last.pixels == nullptr) return {};
  return std::vector<uint16_t>(last.pixels,
                               last.pixels + static_cast<size_t>(last.width) * last.height);
}
void SetFrameObserver(FrameObserver* newObserver) { observer = newObserver; }

bool SaveLastFrame(const std::string& path, std::string& error) {
  return WriteLandscapePng(path, last.pixels, last.width, last.height, error);
}

bool SaveLastFrame(host::OutputFile& file, std::string& error) {
  return WriteLandscapePng(file, last.pixels, last.width, last.height, error);
}

uint64_t FrameHash(const uint16_t* pixels, size_t count) {
  // Four pixels to a 64-bit word, the first in the low bits whatever the host's byte order;
  // each word is folded in with a multiply, and the end is mixed so that every bit counts.
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint64_t word = uint64_t{pixels[i]} | (uint64_t{pixels[i + 1]} << 16) |
                          (uint64_t{pixels[i + 2]} << 32) | (uint64_t{pixels[i + 3]} << 48);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  for (; i < count; ++i) hash = (hash ^ pixels[i]) * 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return hash;
}

uint64_t FrameHasher::Hash(const FrameView& frame) {
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  // Most passes present the frame they presented before; comparing is cheaper than hashing.
  if (have_ && frame.width == width_ && frame.height == height_ &&
      std::memcmp(previous_.data(), frame.pixels, count * sizeof(uint16_t)) == 0) {
    return hash_;
  }
  previous_.assign(frame.pixels, frame.pixels + count);
  width_ = frame.width;
  height_ = frame.height;
  hash_ = FrameHash(frame.pixels, count);
  have_ = true;
  return hash_;
}

bool FrameHashWriter::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

bool FrameHashWriter::Close(std::string& error) { return !file_.IsOpen() || file_.Commit(error); }

void FrameHashWriter::OnFrame(uint64_t index, uint32_t tick, const FrameView& frame) {
  if (!file_.IsOpen()) return;
  std::fprintf(file_.Stream(), "%" PRIu64 " %" PRIu32 " %016" PRIx64 "\n", index, tick,
               hasher_.Hash(frame));
}

namespace internal {

void FramePresented(const uint16_t* pixels, int width, int height) {
  last = FrameView{pixels, width, height};
  changed = true;
  if (comparing) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    changed = width != beforeWidth || before.size() != count ||
              std::memcmp(before.data(), pixels, count * sizeof(uint16_t)) != 0;
    if (changed) {
      before.assign(pixels, pixels + count);
      beforeWidth = width;
    }
  }
  if (observer != nullptr) observer->OnFrame(presented, LastTick(), last);
  ++presented;
}

void FrameStoreReleasing() {
  if (last.pixels == nullptr || last.pixels == kept.data()) return;
  kept.assign(last.pixels, last.pixels + static_cast<size_t>(last.width) * last.height);
  last.pixels = kept.data();
}

void ResetFrames() {
  last = FrameView{};
  kept.clear();
  presented = 0;
  observer = nullptr;
  comparing = false;
  before.clear();
  beforeWidth = 0;
  changed = true;
}

}  // namespace internal

}  // namespace platform
