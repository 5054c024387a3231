// The recording's text both ways: reading a whole file into items, walking them, and writing
// the lines they are read from. The format is described in platform/recording.h.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/core/core_internal.h"
#include "platform/core/text_input.h"
#include "platform/host_options.h"
#include "platform/recording.h"

namespace platform {

namespace {

std::string VersionLine(int version) { return "tanvek-recording " + std::to_string(version); }
constexpr char kVersionPrefix[] = "tanvek-recording ";
// The second line, a comment to every reader of this format: who wrote the file.
constexpr char kWriterPrefix[] = "# written by ";

// The version a first line names, 0 for one that names none this game reads: every version from
// 1 (no pad lines) to the newest reads, as the newest's items are a superset of the older's.
int VersionOf(const std::string& line) {
  for (int version = 1; version <= kRecordingVersion; ++version) {
    if (line == VersionLine(version)) return version;
  }
  return 0;
}
// Idle tokens per line, so that a line stays short enough to read and diff.
constexpr size_t kTokensPerLine = 12;
// A group of runs read back in one token: at most this many runs, repeated at most this often.
constexpr size_t kMaxGroup = kMaxIdleGroup;
constexpr uint64_t kMaxRepeats = kMaxIdleRepeats;
// Inputs read back are shared with an equal one among the last this many.
constexpr size_t kSharedInputs = 8;

const struct {
  HostInput::Kind kind;
  const char* name;
} kInputNames[] = {
    {HostInput::Kind::StylusDown, "down"},
    {HostInput::Kind::StylusUp, "up"},
    {HostInput::Kind::StylusMove, "move"},
    {HostInput::Kind::KeyDown, "keydown"},
    {HostInput::Kind::KeyUp, "keyup"},
    {HostInput::Kind::FocusLost, "focus-lost"},
    {HostInput::Kind::FocusGained, "focus-gained"},
    {HostInput::Kind::Close, "close"},
};

bool ParseStep(std::string_view text, uint32_t& step) {
  uint64_t value = 0;
  if (!ParseUnsigned(text, UINT32_MAX, value)) return false;
  step = static_cast<uint32_t>(value);
  return true;
}

// A signal's name as a close line gives it: SIG and up to 12 capitals or digits.
bool IsSignalName(const std::string& text) {
  if (text.size() < 4 || text.size() > 15 || text.rfind("SIG", 0) != 0) return false;
  return std::all_of(text.begin() + 3, text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Offsets in Recording::shapes of the two shapes most runs have, laid down first.
constexpr uint32_t kOneTickShape = 0;  // one tick of +1
constexpr uint32_t kNoTickShape = 2;   // no tick: the game was paused

uint64_t SaturatedSum(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t SaturatedProduct(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Builds a recording from its lines and keeps count of how long it runs, without expanding a
// single run of passes.
class Builder {
 public:
  explicit Builder(Recording& recording) : recording_(recording) { recording_.shapes = {1, 1, 0}; }

  // One run of idle passes: N, NxD/E/..., or Nx-.
  bool IdleRun(const std::string& token, RecordedItem& item) {
    item.kind = RecordedItem::Kind::Idle;
    const size_t x = token.find('x');
    if (!ParseUnsigned(token.substr(0, x), UINT64_MAX, item.count) || item.count == 0) return false;
    if (x == std::string::npos) {
      item.value = kOneTickShape;
      return true;
    }
    const std::string shape = token.substr(x + 1);
    if (shape == "-") {
      item.value = kNoTickShape;
      return true;
    }
    std::vector<uint32_t> steps;
    size_t start = 0;
    while (true) {
      const size_t slash = shape.find('/', start);
      uint32_t step = 0;
      if (!ParseStep(shape.substr(start, slash - start), step)) return false;
      steps.push_back(step);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    item.value = Shape(steps);
    return true;
  }

  // One idle token: a run, or R*RUN,RUN,... for a group of runs repeated R times.
  bool IdleToken(const std::string& token) {
    const size_t star = token.find('*');
    if (star == std::string::npos) {
      RecordedItem run;
      if (!IdleRun(token, run)) return false;
      Add(run);
      return true;
    }
    RecordedItem repeat;
    repeat.kind = RecordedItem::Kind::Repeat;
    if (!ParseUnsigned(token.substr(0, star), kMaxRepeats, repeat.count) || repeat.count == 0) {
      return false;
    }
    std::vector<RecordedItem> group;
    size_t start = star + 1;
    while (true) {
      const size_t comma = token.find(',', start);
      RecordedItem run;
      if (group.size() == kMaxGroup || !IdleRun(token.substr(start, comma - start), run)) {
        return false;
      }
      group.push_back(run);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    repeat.runs = static_cast<uint8_t>(group.size());
    Add(repeat);
    for (const RecordedItem& run : group) Add(run);
    return true;
  }

  void Add(const RecordedItem& item) { recording_.items.push_back(item); }

  // A run takes the same few inputs again and again (a press and a release at one place):
  // one kept among the last few is shared.
  void AddInput(const HostInput& input) {
    RecordedItem item;
    item.kind = RecordedItem::Kind::Input;
    std::vector<HostInput>& inputs = recording_.inputs;
    const size_t recent = std::min(inputs.size(), kSharedInputs);
    const auto same = std::find(inputs.end() - static_cast<ptrdiff_t>(recent), inputs.end(), input);
    item.value = static_cast<uint32_t>(same - inputs.begin());
    if (same == inputs.end()) inputs.push_back(input);
    Add(item);
  }

  // Gives back what the vectors' growth left over.
  void Trim() {
    recording_.items.shrink_to_fit();
    recording_.inputs.shrink_to_fit();
    recording_.shapes.shrink_to_fit();
    recording_.lines.shrink_to_fit();
  }

  // Counts the time and passes of the items from index on; false with what is wrong when they
  // take the recording beyond its bounds.
  bool Count(size_t index, std::string& what) {
    const std::vector<RecordedItem>& items = recording_.items;
    RecordingLength& length = recording_.length;
    while (index < items.size()) {
      const RecordedItem& item = items[index];
      uint64_t milliseconds = 0;
      uint64_t passes = 0;
      if (item.kind == RecordedItem::Kind::Poll) {
        passes = 1;
      } else if (item.kind == RecordedItem::Kind::Tick) {
        milliseconds = Step(item.value);
      } else if (item.kind == RecordedItem::Kind::Idle) {
        RunCost(item, 1, milliseconds, passes);
      } else if (item.kind == RecordedItem::Kind::Repeat) {
        for (size_t k = 1; k <= item.runs; ++k) {
          uint64_t runMilliseconds = 0;
          uint64_t runPasses = 0;
          RunCost(items[index + k], item.count, runMilliseconds, runPasses);
          milliseconds = SaturatedSum(milliseconds, runMilliseconds);
          passes = SaturatedSum(passes, runPasses);
        }
        index += item.runs;
      }
      length.milliseconds = SaturatedSum(length.milliseconds, milliseconds);
      length.passes = SaturatedSum(length.passes, passes);
      if (length.passes > kMaxRecordingPasses) {
        what = "the recording has more than " + std::to_string(kMaxRecordingPasses) +
               " passes of the loop by this line: it must be damaged";
        return false;
      }
      if (length.milliseconds > kMaxRecordingMilliseconds) {
        what = "the recording runs for more than " +
               std::to_string(kMaxRecordingMilliseconds / (24 * 60 * 60 * 1000)) +
               " days of virtual time by this line: it must be damaged";
        return false;
      }
      ++index;
    }
    return true;
  }

 private:
  // The offset of a shape in the pool: the common one, the last one added, or a new one.
  uint32_t Shape(const std::vector<uint32_t>& steps) {
    if (steps == std::vector<uint32_t>{1}) return kOneTickShape;
    std::vector<uint32_t>& shapes = recording_.shapes;
    if (lastShape_ != 0 && shapes[lastShape_] == steps.size() &&
        std::equal(steps.begin(), steps.end(), shapes.begin() + lastShape_ + 1)) {
      return lastShape_;
    }
    lastShape_ = static_cast<uint32_t>(shapes.size());
    shapes.push_back(static_cast<uint32_t>(steps.size()));
    shapes.insert(shapes.end(), steps.begin(), steps.end());
    return lastShape_;
  }

  // The time a tick step adds: none for the first tick, which only sets where the clock starts.
  uint64_t Step(uint32_t step) {
    if (sawTick_) return step;
    sawTick_ = true;
    return 0;
  }

  // The time and passes of one run of idle passes, repeated times times; UINT64_MAX for what
  // does not fit 64 bits.
  void RunCost(const RecordedItem& run, uint64_t times, uint64_t& milliseconds, uint64_t& passes) {
    const std::vector<uint32_t>& shapes = recording_.shapes;
    const uint32_t steps = shapes[run.value];
    uint64_t perPass = 0;
    for (uint32_t k = 0; k < steps; ++k) perPass += shapes[run.value + 1 + k];
    passes = SaturatedProduct(run.count, times);
    milliseconds = SaturatedProduct(passes, perPass);
    // The first tick only sets where the clock starts.
    if (steps > 0 && !sawTick_) {
      sawTick_ = true;
      if (milliseconds != UINT64_MAX) milliseconds -= shapes[run.value + 1];
    }
  }

  Recording& recording_;
  uint32_t lastShape_ = 0;
  bool sawTick_ = false;
};

// The items of one line after the first two; false with what is wrong.
bool ParseItemLine(const std::vector<std::string>& words, Builder& builder, std::string& what) {
  const std::string& verb = words[0];
  const size_t arguments = words.size() - 1;
  RecordedItem item;
  if (verb == "poll" && arguments == 0) {
    item.kind = RecordedItem::Kind::Poll;
    builder.Add(item);
    return true;
  }
  if (verb == "tick") {
    if (arguments != 1 || words[1].size() < 2 || words[1][0] != '+' ||
        !ParseStep(words[1].substr(1), item.value)) {
      what = "a tick line needs one step, +D";
      return false;
    }
    item.kind = RecordedItem::Kind::Tick;
    builder.Add(item);
    return true;
  }
  if (verb == "idle") {
    if (arguments == 0) {
      what = "an idle line needs at least one run of passes";
      return false;
    }
    for (size_t i = 1; i < words.size(); ++i) {
      if (!builder.IdleToken(words[i])) {
        what = "bad run of idle passes '" + Shown(words[i]) + "'";
        return false;
      }
    }
    return true;
  }
  HostInput input;
  if (IsPadCommand(verb, input.kind)) {
    if (!ParsePadArguments(std::span(words).subspan(1), input, what)) return false;
    builder.AddInput(input);
    return true;
  }
  bool known = false;
  for (const auto& entry : kInputNames) {
    if (verb == entry.name) {
      input.kind = entry.kind;
      known = true;
    }
  }
  if (!known) {
    what = "unknown item '" + Shown(verb) + "'";
    return false;
  }
  switch (input.kind) {
    case HostInput::Kind::StylusDown:
    case HostInput::Kind::StylusUp:
    case HostInput::Kind::StylusMove:
      if (arguments != 2 || !ParseCoordinate(words[1], input.x) ||
          !ParseCoordinate(words[2], input.y)) {
        what = verb + " needs two whole numbers, X and Y";
        return false;
      }
      break;
    case HostInput::Kind::KeyDown:
    case HostInput::Kind::KeyUp:
      if (arguments < 1 || !ParseKeyName(words[1], input.key)) {
        what = verb + " needs a key";
        return false;
      }
      for (size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "alt" && !input.alt) {
          input.alt = true;
        } else if (words[i] == "repeat" && !input.repeat &&
                   input.kind == HostInput::Kind::KeyDown) {
          input.repeat = true;
        } else {
          what = "unexpected '" + Shown(words[i]) + "' after the key";
          return false;
        }
      }
      break;
    case HostInput::Kind::FocusLost:
      if (arguments > 1 || (arguments == 1 && words[1] != "minimised")) {
        what = "focus-lost takes only 'minimised'";
        return false;
      }
      input.minimised = arguments == 1;
      break;
    case HostInput::Kind::FocusGained:
      if (arguments != 0) {
        what = verb + " takes nothing after it";
        return false;
      }
      break;
    case HostInput::Kind::Close:
      if (arguments == 0) break;
      if (arguments != 2 || words[1] != "signal" || !IsSignalName(words[2])) {
        what = "close takes only 'signal' and a signal's name, SIG and capitals";
        return false;
      }
      input.signalName = words[2];
      break;
    case HostInput::Kind::PadDown:
    case HostInput::Kind::PadUp:
    case HostInput::Kind::PadTrigger:
    case HostInput::Kind::PadRemoved:
      break;
  }
  builder.AddInput(input);
  return true;
}

}  // namespace

int Recording::LineOf(size_t index) const {
  auto after = std::upper_bound(
      lines.begin(), lines.end(), index,
      [](size_t i, const std::pair<uint32_t, uint32_t>& line) { return i < line.first; });
  return after == lines.begin() ? 0 : static_cast<int>(std::prev(after)->second);
}

bool LoadRecording(const std::string& path, Recording& recording, std::string& error) {
  TextInput file;
  if (!file.Open(path, kMaxRecordingBytes, error)) return false;
  const std::string& name = file.Name();
  Recording result;
  Builder builder(result);
  std::string text;
  bool sawForeground = false;
  bool ended = false;
  error.clear();
  while (file.Next(text, error)) {
    const int number = file.LineNumber();
    const auto fail = [&](const std::string& what) {
      error = name + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (number == 1) {
      const int version = VersionOf(text);
      if (version == 0) {
        uint64_t named = 0;
        if (text.rfind(kVersionPrefix, 0) == 0 &&
            ParseUnsigned(std::string_view(text).substr(sizeof kVersionPrefix - 1), UINT32_MAX,
                          named) &&
            named > static_cast<uint64_t>(kRecordingVersion)) {
          return fail("a recording of format version " + std::to_string(named) +
                      ", newer than this game reads (" + std::to_string(kRecordingVersion) +
                      "): a later version of it wrote the file");
        }
        if (text.rfind(kVersionPrefix, 0) == 0) {
          return fail("a recording of another version ('" + Shown(text) +
                      "'; this game reads versions 1 to " + std::to_string(kRecordingVersion) +
                      ")");
        }
        return fail("not a recording (the first line is not '" + VersionLine(kRecordingVersion) +
                    "')");
      }
      result.format = version;
      continue;
    }
    if (number == 2 && text.rfind(kWriterPrefix, 0) == 0) {
      result.writer = Shown(std::string_view(text).substr(sizeof kWriterPrefix - 1));
      continue;
    }
    if (text.empty() || text[0] == '#') continue;
    if (ended) return fail("something after the end line");
    const std::vector<std::string> words = SplitWords(text);
    if (words.empty()) continue;
    if (words[0] == "end" && words.size() == 1) {
      ended = true;
      continue;
    }
    if (words[0] == "foreground") {
      if (sawForeground || !result.items.empty()) return fail("foreground comes once, first");
      if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) {
        return fail("foreground needs 0 or 1");
      }
      result.foreground = words[1] == "1";
      sawForeground = true;
      continue;
    }
    if (!sawForeground) return fail("the foreground line is missing");
    const size_t before = result.items.size();
    std::string what;
    if (!ParseItemLine(words, builder, what)) return fail(what + ": " + Shown(text));
    // Within the size limit, items and lines count well below 2^32.
    if (result.items.size() > before) {
      result.lines.emplace_back(static_cast<uint32_t>(before), static_cast<uint32_t>(number));
    }
    if (!builder.Count(before, what)) return fail(what);
  }
  if (!error.empty()) return false;
  if (file.LineNumber() == 0) {
    error = name + ": empty, not a recording";
    return false;
  }
  if (!ended) {
    error = name + ":" + std::to_string(file.LineNumber()) + ": cut short (no end line)";
    return false;
  }
  builder.Trim();
  recording = std::move(result);
  return true;
}

// Walking a recording.

RecordingCursor::Next RecordingCursor::Settle() {
  const std::vector<RecordedItem>& items = recording_.items;
  while (next_ < items.size()) {
    const RecordedItem& item = items[next_];
    switch (item.kind) {
      case RecordedItem::Kind::Poll:
        return Next::Poll;
      case RecordedItem::Kind::Tick:
        return Next::Tick;
      case RecordedItem::Kind::Input:
        return Next::Input;
      case RecordedItem::Kind::Repeat:
        groupStart_ = next_ + 1;
        groupEnd_ = groupStart_ + item.runs;
        repeatsLeft_ = item.count - 1;
        next_ = groupStart_;
        continue;
      case RecordedItem::Kind::Idle:
        break;
    }
    const size_t parts = 1 + recording_.shapes[item.value];
    if (partsTaken_ == 0) return Next::Poll;
    if (partsTaken_ < parts) return Next::Tick;
    // This pass is over.
    partsTaken_ = 0;
    if (++passesDone_ < item.count) return Next::Poll;
    passesDone_ = 0;
    ++next_;
    if (next_ == groupEnd_ && repeatsLeft_ > 0) {
      --repeatsLeft_;
      next_ = groupStart_;
    }
  }
  return Next::End;
}

const HostInput& RecordingCursor::TakeInput() {
  return recording_.InputOf(recording_.items[next_++]);
}

uint32_t RecordingCursor::TakeTick() {
  const RecordedItem& item = recording_.items[next_];
  if (item.kind == RecordedItem::Kind::Tick) {
    ++next_;
    return item.value;
  }
  return recording_.shapes[item.value + partsTaken_++];
}

bool RecordingCursor::TakePoll() {
  if (recording_.items[next_].kind == RecordedItem::Kind::Poll) {
    ++next_;
    return true;
  }
  partsTaken_ = 1;
  return false;
}

bool RecordingCursor::InputFollows() const {
  return next_ < recording_.items.size() &&
         recording_.items[next_].kind == RecordedItem::Kind::Input;
}

int RecordingCursor::Line() const {
  return next_ < recording_.items.size() ? recording_.LineOf(next_) : 0;
}

// Writing.

std::vector<std::string> OpeningLines(bool foreground) {
  return {VersionLine(kRecordingVersion), kWriterPrefix + WriterName(),
          foreground ? "foreground 1" : "foreground 0"};
}

std::string TickLine(uint32_t step) { return "tick +" + std::to_string(step); }

std::string InputLine(const HostInput& input) {
  std::string line;
  for (const auto& entry : kInputNames) {
    if (entry.kind == input.kind) line = entry.name;
  }
  switch (input.kind) {
    case HostInput::Kind::StylusDown:
    case HostInput::Kind::StylusUp:
    case HostInput::Kind::StylusMove:
      line += ' ' + std::to_string(input.x) + ' ' + std::to_string(input.y);
      break;
    case HostInput::Kind::KeyDown:
    case HostInput::Kind::KeyUp:
      line += ' ' + KeyName(input.key);
      if (input.alt) line += " alt";
      if (input.repeat) line += " repeat";
      break;
    case HostInput::Kind::FocusLost:
      if (input.minimised) line += " minimised";
      break;
    case HostInput::Kind::FocusGained:
      break;
    case HostInput::Kind::Close:
      if (!input.signalName.empty()) line += " signal " + input.signalName;
      break;
    case HostInput::Kind::PadDown:
    case HostInput::Kind::PadUp:
    case HostInput::Kind::PadTrigger:
    case HostInput::Kind::PadRemoved:
      return PadLine(input);
  }
  return line;
}

std::string RunToken(const IdlePassRun& run) {
  std::string token = std::to_string(run.count);
  if (run.steps.empty()) {
    token += "x-";
  } else if (run.steps != std::vector<uint32_t>{1}) {
    for (size_t k = 0; k < run.steps.size(); ++k) {
      token += (k == 0 ? 'x' : '/') + std::to_string(run.steps[k]);
    }
  }
  return token;
}

std::string GroupToken(uint64_t repeats, std::span<const IdlePassRun> runs) {
  std::string token = std::to_string(repeats) + "*";
  for (size_t k = 0; k < runs.size(); ++k) {
    // Two appends: GCC 12 at -O2 and above sees a false overlap (-Wrestrict) in the inlined
    // const char* + std::string it would otherwise take.
    if (k != 0) token += ',';
    token += RunToken(runs[k]);
  }
  return token;
}

std::vector<std::string> IdleLines(const std::vector<std::string>& tokens) {
  std::vector<std::string> lines;
  for (size_t t = 0; t < tokens.size(); t += kTokensPerLine) {
    std::string line = "idle";
    for (size_t k = t; k < std::min(tokens.size(), t + kTokensPerLine); ++k) {
      line += ' ' + tokens[k];
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace platform
