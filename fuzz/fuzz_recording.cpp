// libFuzzer target: any bytes as a recording. The reader must accept the file or refuse it with
// one message naming it, in memory that follows the file's size (the test runs this under a
// low malloc and RSS limit). A recording it accepts is then walked as a replay walks it, every
// pass up to a bound, and the walk must count the length the reader computed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "platform/recording.h"

namespace {

// Walks longer than this many steps are cut, so that each input takes a bounded time.
constexpr uint64_t kMaxSteps = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile input("tanvek-fuzz-recording");
  input.Write(data, size);
  platform::Recording recording;
  std::string error;
  const std::string& path = input.path();
  if (!platform::LoadRecording(path, recording, error)) {
    if (error.compare(0, path.size() + 1, path + ":") != 0) std::abort();
    for (char c : error) {
      if (c < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
  }
  const platform::RecordingLength length = recording.Length();
  if (length.passes > platform::kMaxRecordingPasses ||
      length.milliseconds > platform::kMaxRecordingMilliseconds) {
    std::abort();
  }
  platform::RecordingCursor cursor(recording);
  platform::RecordingLength walked;
  bool first = true;
  for (uint64_t steps = 0; steps < kMaxSteps; ++steps) {
    switch (cursor.Settle()) {
      case platform::RecordingCursor::Next::End:
        // The whole walk: it counted what the reader said.
        if (walked.passes != length.passes || walked.milliseconds != length.milliseconds) {
          std::abort();
        }
        return 0;
      case platform::RecordingCursor::Next::Input:
        cursor.TakeInput();
        break;
      case platform::RecordingCursor::Next::Poll:
        cursor.TakePoll();
        ++walked.passes;
        break;
      case platform::RecordingCursor::Next::Tick: {
        const uint32_t step = cursor.TakeTick();
        walked.milliseconds += first ? 0 : step;
        first = false;
        break;
      }
    }
    if (cursor.Line() < 0) std::abort();
  }
  // Cut short: what was walked so far cannot exceed the whole.
  if (walked.passes > length.passes || walked.milliseconds > length.milliseconds) std::abort();
  return 0;
}
