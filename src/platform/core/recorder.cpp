// The recorder: notes each tick handed out, each poll and each input, gathering the passes
// without input into runs of one shape, and writes them as idle tokens, a group of runs that
// repeats as one token.
#include "platform/recorder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace platform {

std::string DatedRecordingName(const std::string& folder, const std::tm& when,
                               const std::function<bool(const std::string&)>& taken) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "tanvek-%04d-%02d-%02d-%02d%02d%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  base += stamp;
  std::string name = base + kRecordingExtension;
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n) + kRecordingExtension;
  return name;
}

namespace {

// Idle runs gathered before the older ones are written out; the newest are kept back, since
// they may still grow or repeat.
constexpr size_t kRunsGathered = 96;
constexpr size_t kRunsKeptBack = 8;
// A group of runs that repeats at least this many times is written as one token.
constexpr uint64_t kMinRepeats = 3;

}  // namespace

RecordingDriver::RecordingDriver(Driver& inner) : DriverInFront(inner) {}

// A recording never closed is left out: its temporary file goes with the writer.
RecordingDriver::~RecordingDriver() = default;

bool RecordingDriver::Open(const std::string& path, std::string& error) {
  if (!file_.Open(path, error)) return false;
  for (const std::string& line : OpeningLines(inner_.StartsInForeground())) Line(line);
  return true;
}

void RecordingDriver::Connect(InputSink& sink) {
  Driver::Connect(sink);
  inner_.Connect(notes_);
}

bool RecordingDriver::Close(std::string& error) {
  if (!file_.IsOpen()) return true;
  EndPass();
  FlushIdle(true);
  Line(kEndLine);
  return file_.Commit(error);
}

void RecordingDriver::Line(const std::string& text) {
  if (!file_.IsOpen()) return;
  std::fputs(text.c_str(), file_.Stream());
  std::fputc('\n', file_.Stream());
}

uint32_t RecordingDriver::Ticks() {
  const uint32_t tick = inner_.Ticks();
  const uint32_t step = tick - lastTick_;
  lastTick_ = tick;
  if (inPass_) {
    passSteps_.push_back(step);
  } else {
    FlushIdle(true);
    Line(TickLine(step));
  }
  return tick;
}

void RecordingDriver::Poll() {
  EndPass();
  inPass_ = true;
  passSteps_.clear();
  polling_ = true;
  inner_.Poll();
  polling_ = false;
}

void RecordingDriver::Note(const HostInput& input) {
  // A closed window takes no more input: what comes after the close is not part of the run.
  if (file_.IsOpen() && !InputClosed()) Write(input);
  Feed(input);
}

void RecordingDriver::Write(const HostInput& input) {
  if (polling_ && inPass_ && passSteps_.empty()) {
    // This poll brought input: it is no idle pass.
    inPass_ = false;
    FlushIdle(true);
    Line(kPollLine);
  } else {
    EndPass();
    FlushIdle(true);
  }
  Line(InputLine(input));
}

void RecordingDriver::EndPass() {
  if (!inPass_) return;
  inPass_ = false;
  if (!idle_.empty() && idle_.back().steps == passSteps_) {
    ++idle_.back().count;
  } else {
    idle_.push_back(IdlePassRun{1, passSteps_});
  }
  // Runs before the newest cannot grow any more: write them out now and then.
  if (idle_.size() > kRunsGathered) FlushIdle(false);
}

void RecordingDriver::FlushIdle(bool all) {
  const size_t limit = all ? idle_.size() : idle_.size() - std::min(idle_.size(), kRunsKeptBack);
  const auto same = [this](size_t a, size_t b) { return idle_[a] == idle_[b]; };
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < limit) {
    // The shortest group of runs that repeats from here, written once with its count.
    size_t period = 0;
    uint64_t repeats = 1;
    for (size_t p = 2; p <= kMaxIdleGroup && period == 0; ++p) {
      uint64_t r = 1;
      while (i + (r + 1) * p <= limit && r < kMaxIdleRepeats) {
        bool equal = true;
        for (size_t k = 0; k < p && equal; ++k) equal = same(i + k, i + r * p + k);
        if (!equal) break;
        ++r;
      }
      if (r >= kMinRepeats) {
        period = p;
        repeats = r;
      }
    }
    if (period == 0) {
      tokens.push_back(RunToken(idle_[i]));
      ++i;
      continue;
    }
    tokens.push_back(GroupToken(repeats, std::span(idle_).subspan(i, period)));
    i += static_cast<size_t>(repeats) * period;
  }
  for (const std::string& line : IdleLines(tokens)) Line(line);
  idle_.erase(idle_.begin(), idle_.begin() + static_cast<ptrdiff_t>(i));
}

}  // namespace platform
