// Recordings: everything a run takes from outside the game, so that it can be played again
// exactly. That is the tick counts the game is handed (each GetTickCount, in order), the input
// fed to the translator, and where both fall among the driver's polls of the host. This is the
// file's text both ways: read into items and walked, and written line by line; the recorder
// (platform/recorder.h) writes it, the replayer (platform/replayer.h) plays it.
//
// The file is text, one item a line, '#' starting a comment line:
//
//   tanvek-recording 2      the version line, always first (1: a recording from before pads,
//                           read the same; one is written with kRecordingVersion)
//   # written by PROGRAM    the second line, when the writer says who it is: a comment, which
//                           --verify reports ("tanvek 1.2.0 linux-x86_64")
//   foreground 0|1          whether the window starts in the foreground; then the items:
//   poll                    the loop found the queue empty and polled the host; the input lines
//                           after it came in with that poll
//   tick +D                 GetTickCount returned the value before plus D, modulo 2^32 (the
//                           value before the first is 0)
//   idle T T ...            passes with no input, each an empty poll and the ticks after it; a
//                           token N is N passes with one tick of +1 each; NxD/E/... is N passes
//                           with ticks +D, +E, ...; Nx- is N polls and no tick; R*T,U,... is
//                           the runs T, U, ... repeated R times
//   down X Y, up X Y, move X Y        the stylus, native pixels
//   keydown KEY [alt] [repeat], keyup KEY [alt]
//   focus-lost [minimised], focus-gained, close [signal NAME]   (NAME: SIGHUP, SIGTERM, ...)
//   pad-down BUTTON PAD, pad-up BUTTON PAD, pad-trigger BUTTON VALUE PAD, pad-removed PAD
//                           a game pad, as platform/input.h names its buttons (PAD may be left
//                           out: pad 0)
//   end                     the last line: a file without it was cut short
//
// Words, numbers (decimal digits; a coordinate may have a minus sign) and a bad line's text in a
// message follow the rules scripts follow too (core/text_input.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"

namespace platform {

// The version recordings are written with; every version from 1 up to it is read.
constexpr int kRecordingVersion = 2;

// One thing a run took from outside, in the order it happened. Kept small: a recording holds
// one of these per line or idle token, and a run of idle passes stays one item however long it
// is, expanded only as the replay walks it.
struct RecordedItem {
  enum class Kind : uint8_t {
    Poll,    // an empty queue made the loop poll the host; the inputs after it came with it
    Tick,    // GetTickCount returned the value before plus value
    Input,   // input fed to the translator: Recording::inputs[value]
    Idle,    // count passes without input, each a poll and then the ticks of the shape at
             // Recording::shapes[value] (its length, then its steps; none: no tick)
    Repeat,  // the runs Idle items that follow it, repeated count times
  };
  Kind kind = Kind::Poll;
  uint8_t runs = 0;
  uint32_t value = 0;
  uint64_t count = 0;
};

// How long a recording runs: the sum of the ticks' steps, and the passes of the game's loop (the
// polls it answers).
struct RecordingLength {
  uint64_t milliseconds = 0;
  uint64_t passes = 0;
};

struct Recording {
  int format = 1;      // the format version it was written in
  std::string writer;  // the program and target that wrote it, when the file says
  bool foreground = true;
  std::vector<RecordedItem> items;
  std::vector<HostInput> inputs;
  std::vector<uint32_t> shapes;
  // For each line that holds items: the index of its first item, and the line's number.
  std::vector<std::pair<uint32_t, uint32_t>> lines;
  RecordingLength length;

  // Known once loaded, without walking the passes.
  RecordingLength Length() const { return length; }
  // The line the item at index was read from.
  int LineOf(size_t index) const;
  const HostInput& InputOf(const RecordedItem& item) const { return inputs[item.value]; }
};

// A recording that claims more virtual time or more passes than this must be damaged: a year
// of milliseconds, and as many passes (a loop that never waits makes about one a millisecond).
constexpr uint64_t kMaxRecordingMilliseconds = 366ull * 24 * 60 * 60 * 1000;
constexpr uint64_t kMaxRecordingPasses = kMaxRecordingMilliseconds;
// A recording is read whole before the replay starts; no real one comes near this.
constexpr uint64_t kMaxRecordingBytes = 16ull * 1024 * 1024;
// A group of idle runs that repeats (the explosion's passes alternate between two shapes), in one
// token: at most this many runs in it, repeated at most this many times.
constexpr size_t kMaxIdleGroup = 4;
constexpr uint64_t kMaxIdleRepeats = 100000;

// Reads a whole recording (a file, or standard input for "-"); false with one line
// "NAME:LINE: what is wrong" (or "NAME: ...") for a file that is missing, unreadable, too large,
// of another version, cut short, has a bad line or would run beyond the bounds above.
bool LoadRecording(const std::string& path, Recording& recording, std::string& error);

// Walks a recording in the order a replay takes it, one poll, tick or input at a time, expanding
// the runs of idle passes as it goes.
class RecordingCursor {
 public:
  enum class Next { Input, Poll, Tick, End };
  explicit RecordingCursor(const Recording& recording) : recording_(recording) {}

  // Moves past finished idle passes and says what the recording holds at the cursor.
  Next Settle();
  // Each after Settle said so: the input, taken; the tick step, taken; the poll, taken (true
  // when it was a poll line, whose inputs follow it at once).
  const HostInput& TakeInput();
  uint32_t TakeTick();
  bool TakePoll();
  // The line of the item at the cursor; 0 at the end.
  int Line() const;
  // The inputs that follow at once, without settling (those a poll line brought).
  bool InputFollows() const;

 private:
  const Recording& recording_;
  size_t next_ = 0;
  // Within an idle item: passes finished, and parts of the current pass taken (the poll, then
  // each tick).
  uint64_t passesDone_ = 0;
  size_t partsTaken_ = 0;
  // Within a repeated group: where it starts and ends, and the repeats still to come after this.
  size_t groupStart_ = 0;
  size_t groupEnd_ = 0;
  uint64_t repeatsLeft_ = 0;
};

// Writing a recording: its lines, as LoadRecording reads them back.

// The opening lines: the version, the program that writes it (a comment to any reader: a
// replay ignores it), and whether the window starts in the foreground.
std::vector<std::string> OpeningLines(bool foreground);
// "tick +D".
std::string TickLine(uint32_t step);
constexpr char kPollLine[] = "poll";
constexpr char kEndLine[] = "end";
// One input's line.
std::string InputLine(const HostInput& input);

// A run of idle passes of one shape: count passes, each a poll and then ticks of these steps
// (none: the game was paused).
struct IdlePassRun {
  uint64_t count = 0;
  std::vector<uint32_t> steps;
  bool operator==(const IdlePassRun&) const = default;
};
// A run's idle token: N (steps +1), NxD/E/..., or Nx- (no tick).
std::string RunToken(const IdlePassRun& run);
// The runs (at most kMaxIdleGroup) repeated repeats times (at most kMaxIdleRepeats), as one
// token: R*T,U,...
std::string GroupToken(uint64_t repeats, std::span<const IdlePassRun> runs);
// The idle lines that hold the tokens in order, a dozen to a line.
std::vector<std::string> IdleLines(const std::vector<std::string>& tokens);

}  // namespace platform
