// Input scripts of the headless driver.
//
// One event per line:   <tick> <command> [arguments]
//
//   <tick>  milliseconds after the start of the run, 0 to 4294967295. Lines may come in any
//           order; events at the same tick fire in the order written.
//   #       starts a comment, at the start of a line or after a blank; blank lines are skipped.
//
// Commands. Coordinates are native (portrait) pixels: x 0..239 to the right, y 0..319 down;
// values outside the screen are clamped when the event fires.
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
//   screenshot PATH   the latest frame, in landscape, as a PNG file at PATH (the rest of the
//                     line, so it may hold blanks)
//
// KEY is a letter or digit (A, 7), a virtual-key number (decimal, or hexadecimal after 0x), or
// one of: space return escape back tab left up right down shift control alt f10. Alt, keys
// pressed while Alt is held, and F10 arrive as WM_SYSKEYDOWN / WM_SYSKEYUP, as on the desktop.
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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#include "platform/core/text_input.h"
#include "platform/headless/headless_driver.h"
#include "platform/input.h"

namespace platform {

namespace {

// The longest part of a line that an error message repeats.
constexpr size_t kShownBytes = 80;

// A part of a line as an error message repeats it: printable ASCII as it stands, a backslash
// doubled, every other byte as \xNN, and no more than kShownBytes of it, then "...". So an
// escape sequence, a NUL byte or a megabyte of junk in a script reaches the terminal as
// harmless text of a bounded length.
std::string Shown(const std::string& text) {
  std::string out;
  const size_t shown = text.size() < kShownBytes ? text.size() : kShownBytes;
  for (size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char quoted[5];
      std::snprintf(quoted, sizeof quoted, "\\x%02x", c);
      out += quoted;
    }
  }
  if (text.size() > shown) out += "...";
  return out;
}

bool ParseUnsigned(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
  }
  if (result > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(result);
  return true;
}

bool ParseCoordinate(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long result = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || text[0] == ' ' || result < INT32_MIN || result > INT32_MAX) {
    return false;
  }
  value = static_cast<int32_t>(result);
  return true;
}

// Cuts a comment: '#' at the start or after a blank.
std::string WithoutComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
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
    const std::string content = Trimmed(WithoutComment(text));
    if (content.empty()) continue;
    auto fail = [&](const std::string& message) {
      error = name + ":" + std::to_string(number) + ": " + message;
      return false;
    };
    std::istringstream words(content);
    std::string tickText;
    std::string command;
    words >> tickText >> command;
    uint32_t tick = 0;
    if (!ParseUnsigned(tickText, tick)) return fail("bad tick '" + Shown(tickText) + "'");
    if (command.empty()) return fail("missing command after the tick");
    std::vector<std::string> arguments;
    std::string rest;
    std::getline(words, rest);
    rest = Trimmed(rest);
    std::istringstream argumentWords(rest);
    for (std::string word; argumentWords >> word;) arguments.push_back(word);

    HostEvent event;
    if (command == "down" || command == "up" || command == "move") {
      if (arguments.size() != 2 || !ParseCoordinate(arguments[0], event.x) ||
          !ParseCoordinate(arguments[1], event.y)) {
        return fail(command + " needs two whole numbers X Y");
      }
      event.kind = command == "down" ? HostEvent::Kind::StylusDown
                   : command == "up" ? HostEvent::Kind::StylusUp
                                     : HostEvent::Kind::StylusMove;
    } else if (command == "keydown" || command == "keyup" || command == "key") {
      if (arguments.size() != 1 || !ParseKeyName(arguments[0], event.key)) {
        return fail(command + " needs one key (a letter, a digit, a number or a key name)");
      }
      event.kind = command == "keyup" ? HostEvent::Kind::KeyUp : HostEvent::Kind::KeyDown;
      if (command == "key") {
        if (tick == 0xFFFFFFFFu) return fail("key at the last tick leaves no tick for its keyup");
        HostEvent release = event;
        release.kind = HostEvent::Kind::KeyUp;
        events.push_back({tick, event, number});
        events.push_back({tick + 1, release, number});
        continue;
      }
    } else if (command == "focus-lost" || command == "focus-gained" || command == "close") {
      if (!arguments.empty()) return fail(command + " takes no arguments");
      event.kind = command == "focus-lost"     ? HostEvent::Kind::FocusLost
                   : command == "focus-gained" ? HostEvent::Kind::FocusGained
                                               : HostEvent::Kind::Close;
    } else if (command == "screenshot") {
      if (rest.empty()) return fail("screenshot needs a file name");
      event.kind = HostEvent::Kind::Screenshot;
      event.path = rest;
    } else {
      return fail("unknown command '" + Shown(command) + "'");
    }
    events.push_back({tick, event, number});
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
    if (pending.event.kind == HostEvent::Kind::Close) {
      longest = std::min<uint64_t>(longest, pending.offset);
      break;
    }
  }
  return longest;
}

}  // namespace platform
