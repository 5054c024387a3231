// Input scripts of the headless driver.
//
// One event per line:   <tick> <command> [arguments]
//
// Words are separated by blanks (spaces and tabs), as in recordings.
//
//   <tick>  milliseconds after the start of the run, decimal digits, 0 to 4294967295. Lines may
//           come in any order; events at the same tick fire in the order written.
//   #       starts a comment, at the start of a line or after a blank; blank lines are skipped.
//
// Commands. Coordinates are native (portrait) pixels: x 0..239 to the right, y 0..319 down,
// decimal digits after a minus sign for a value below 0; values outside the screen are clamped
// when the event fires.
//
//   down X Y          stylus touches the screen           WM_LBUTTONDOWN
//   up X Y            stylus lifted                        WM_LBUTTONUP
//   move X Y          stylus moved                         WM_MOUSEMOVE
//   keydown KEY       key pressed                          WM_KEYDOWN
//   keyup KEY         key released                         WM_KEYUP
//   key KEY           keydown at the tick, keyup 1 ms later
//   focus-lost        the window loses focus               WM_ACTIVATE (WA_INACTIVE), WM_KILLFOCUS
//   focus-gained      the window gets it back              WM_ACTIVATE (WA_ACTIVE), WM_SETFOCUS
//   close             the window is closed: the run ends (WM_QUIT with exit code 0)
//   pad-down BUTTON [PAD]            a game pad's button pressed (PAD: a number, 0 if left out)
//   pad-up BUTTON [PAD]              released
//   pad-trigger BUTTON VALUE [PAD]   a trigger (lt, rt) pulled VALUE, 0 to 32767, of the way
//   pad-removed [PAD]                the pad unplugged
//   screenshot PATH   the latest frame, in landscape, as a PNG file at PATH (the rest of the
//                     line, so it may hold blanks)
//
// KEY is a letter or digit (A, 7), a virtual-key number (decimal, or hexadecimal after 0x), or
// one of: space return escape back tab left up right down shift control alt f10. Alt, keys
// pressed while Alt is held, and F10 arrive as WM_SYSKEYDOWN / WM_SYSKEYUP, as on the desktop.
//
// BUTTON is one of: a b x y back guide start ls rs lb rb up down left right lt rt (a is the
// button at the bottom of the four, as platform/input.h says); the pad's mapping is there too.
//
// A line that cannot be understood stops the run before it starts; the message repeats the part
// at fault as Shown (core/text_input.h) writes it.
//
// While the queue is empty each pass of the game's loop moves the virtual clock on by 1 ms.
// Without a close, a run ends after ten minutes of virtual time.
//
// Example: a tap on the screen, a held climb, then quit with a key.
//   0     down 120 160
//   40    up 120 160
//   500   down 10 10      # climb for a second
//   1500  up 10 10
//   3000  screenshot shot.png
//   3100  key space
#include <algorithm>
#include <iterator>

#include "platform/core/text_input.h"
#include "platform/headless/headless_driver.h"
#include "platform/input.h"

namespace platform {

namespace {

// Cuts a comment: '#' at the start or after a blank.
std::string WithoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || IsBlank(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

}  // namespace

bool HeadlessDriver::LoadScript(const std::string& path, std::string& error) {
  TextInput file;
  if (!file.Open(path, kMaxScriptBytes, error)) return false;
  const std::string& name = file.Name();
  struct Line {
    uint32_t tick;
    HostEvent event;
    int number;
  };
  std::vector<Line> events;  // scheduled only when the whole file has been understood
  std::string text;
  error.clear();
  while (file.Next(text, error)) {
    const int number = file.LineNumber();
    const std::string content = WithoutComment(text);
    const std::vector<std::string> words = SplitWords(content);
    if (words.empty()) continue;
    auto fail = [&](const std::string& message) {
      error = name + ":" + std::to_string(number) + ": " + message;
      return false;
    };
    uint64_t tickValue = 0;
    if (!ParseUnsigned(words[0], UINT32_MAX, tickValue)) {
      return fail("bad tick '" + Shown(words[0]) + "'");
    }
    const auto tick = static_cast<uint32_t>(tickValue);
    if (words.size() < 2) return fail("missing command after the tick");
    const std::string& command = words[1];
    const std::vector<std::string> arguments(words.begin() + 2, words.end());

    HostInput input;
    if (command == "down" || command == "up" || command == "move") {
      if (arguments.size() != 2 || !ParseCoordinate(arguments[0], input.x) ||
          !ParseCoordinate(arguments[1], input.y)) {
        return fail(command + " needs two whole numbers X Y");
      }
      input.kind = command == "down" ? HostInput::Kind::StylusDown
                   : command == "up" ? HostInput::Kind::StylusUp
                                     : HostInput::Kind::StylusMove;
    } else if (command == "keydown" || command == "keyup" || command == "key") {
      if (arguments.size() != 1 || !ParseKeyName(arguments[0], input.key)) {
        return fail(command + " needs one key (a letter, a digit, a number or a key name)");
      }
      input.kind = command == "keyup" ? HostInput::Kind::KeyUp : HostInput::Kind::KeyDown;
      if (command == "key") {
        if (tick == UINT32_MAX) return fail("key at the last tick leaves no tick for its keyup");
        HostInput release = input;
        release.kind = HostInput::Kind::KeyUp;
        events.push_back({tick, input, number});
        events.push_back({tick + 1, release, number});
        continue;
      }
    } else if (command == "focus-lost" || command == "focus-gained" || command == "close") {
      if (!arguments.empty()) return fail(command + " takes no arguments");
      input.kind = command == "focus-lost"     ? HostInput::Kind::FocusLost
                   : command == "focus-gained" ? HostInput::Kind::FocusGained
                                               : HostInput::Kind::Close;
    } else if (IsPadCommand(command, input.kind)) {
      std::string what;
      if (!ParsePadArguments(arguments, input, what)) return fail(what);
    } else if (command == "screenshot") {
      if (arguments.empty()) return fail("screenshot needs a file name");
      events.push_back({tick, Screenshot{std::string(AfterWords(content, 2))}, number});
      continue;
    } else {
      return fail("unknown command '" + Shown(command) + "'");
    }
    events.push_back({tick, input, number});
  }
  if (!error.empty()) return false;
  lateEvents_.clear();
  if (timeLimit_ != 0) {
    for (const Line& line : events) {
      if (line.tick <= timeLimit_) continue;
      lateEvents_ = name + ":" + std::to_string(line.number) + ": tick " +
                    std::to_string(line.tick) + " is past the time limit of a headless run (" +
                    std::to_string(timeLimit_) + " ms): this event and those after it never happen";
      break;
    }
  }
  // In the order of their ticks, ties in the order written, after those scheduled before: one
  // sort and one merge, however the lines are ordered.
  std::stable_sort(events.begin(), events.end(),
                   [](const Line& a, const Line& b) { return a.tick < b.tick; });
  std::vector<Pending> added;
  added.reserve(events.size());
  for (Line& line : events) added.push_back({line.tick, nextOrder_++, std::move(line.event)});
  std::vector<Pending> merged;
  merged.reserve(pending_.size() + added.size());
  std::merge(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()),
             std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
             std::back_inserter(merged), [](const Pending& a, const Pending& b) {
               return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
             });
  pending_ = std::move(merged);
  return true;
}

uint64_t HeadlessDriver::LongestRun() const {
  // The clock counts 32 bits past the start; a run without a limit or a close could go on.
  uint64_t longest = timeLimit_ != 0 ? timeLimit_ : 0x100000000ull;
  for (const Pending& pending : pending_) {
    const auto* input = std::get_if<HostInput>(&pending.event);
    if (input != nullptr && input->kind == HostInput::Kind::Close) {
      longest = std::min<uint64_t>(longest, pending.offset);
      break;
    }
  }
  return longest;
}

}  // namespace platform
