// What a replay reached, from the labels the game draws, and the --verify report.
#include "platform/verify.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/drawn_text.h"

namespace platform {

namespace {

// Borrowed, not owned: an observer has to be unset or replaced before it is destroyed. While it is
// null, drawn text is ignored.
TextObserver* textObserver = nullptr;

// The game's distance label, "Distance: N"; false for any other text.
bool DistanceOf(const char* text, int64_t& distance) {
  constexpr char kPrefix[] = "Distance: ";
  // sizeof counts the closing NUL, so the - 1 compares just the ten characters of the prefix.
  if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return false;
  const char* digits = text + sizeof kPrefix - 1;
  const bool negative = *digits == '-';
  if (negative) ++digits;
  // Refuses a label with no digits, including a lone minus sign.
  if (*digits == '\0') return false;
  int64_t value = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    // Checked before multiplying, with room for a digit of 9, so the next line cannot overflow. It
    // gives up slightly early: a few values just under INT64_MAX are refused too.
    if (*c < '0' || *c > '9' || value > INT64_MAX / 10 - 9) return false;
    value = value * 10 + (*c - '0');
  }
  distance = negative ? -value : value;
  return true;
}

std::string Seconds(uint64_t milliseconds) {
  char text[32];
  // The remainder is padded to three digits: 61005 becomes "61.005 s".
  std::snprintf(text, sizeof text, "%" PRIu64 ".%03u s", milliseconds / 1000,
                static_cast<unsigned>(milliseconds % 1000));
  return text;
}

const char* ResultName(VerifyReport::Result result) {
  switch (result) {
    case VerifyReport::Result::Replayed:
      return "replayed";
    case VerifyReport::Result::Damaged:
      return "damaged";
    case VerifyReport::Result::Diverged:
      return "diverged";
  }
  return "replayed";
}

}  // namespace

void SetTextObserver(TextObserver* observer) { textObserver = observer; }

void NoteDrawnText(const char* text) {
  if (textObserver != nullptr && text != nullptr) textObserver->OnText(text);
}

// Tells games apart by the order of labels. "New Game" marks the next distance label as the
// menu's, which settles the game in flight; a distance without that mark belongs to a running game
// and starts an entry if none is in flight. Distances 5 and 9, then "New Game", 10, and later 0
// leave 10 and 0, the last in flight.
void GameTally::OnText(const char* text) {
  if (std::strcmp(text, "New Game") == 0) {
    menuDrawn_ = true;
    return;
  }
  int64_t distance = 0;
  if (!DistanceOf(text, distance)) return;
  const bool menu = menuDrawn_;
  menuDrawn_ = false;
  if (menu) {
    // An entry exists here, because inFlight_ is set only after one was pushed. With no game in
    // flight, the menu's distance is ignored, so redrawing the menu adds no game.
    if (inFlight_) distances_.back() = distance;
    inFlight_ = false;
    return;
  }
  if (!inFlight_) distances_.push_back(distance);
  // Overwrites rather than keeps a maximum: the entry is the latest distance drawn, even if it
  // went down.
  distances_.back() = distance;
  inFlight_ = true;
}

std::optional<int64_t> Best(const std::vector<int64_t>& distances) {
  // max_element returns the end of an empty range, which must not be dereferenced.
  if (distances.empty()) return std::nullopt;
  return *std::max_element(distances.begin(), distances.end());
}

std::string VerifyText(const VerifyReport& report) {
  std::string text = "file: " + report.file + "\n";
  text += std::string("result: ") + ResultName(report.result) + "\n";
  // A damaged recording has no further results to report, so the text stops after the fault.
  if (report.result == VerifyReport::Result::Damaged) return text + "fault: " + report.fault + "\n";
  text += "format: " + std::to_string(report.format) + "\n";
  text += "written by: " + (report.writer.empty() ? std::string("not said") : report.writer) + "\n";
  text += "duration: " + Seconds(report.milliseconds) + " (" + std::to_string(report.passes) +
          " passes)\n";
  text += "games: " + std::to_string(report.distances.size()) + "\n";
  std::string distances;
  for (int64_t distance : report.distances) {
    // Two appends: GCC 12 at -O2 sees a false overlap (-Wrestrict) in const char* + string.
    if (!distances.empty()) distances += ' ';
    distances += std::to_string(distance);
  }
  if (report.lastInFlight) distances += " (in flight)";
  text += "distances: " + (distances.empty() ? std::string("none") : distances) + "\n";
  const std::optional<int64_t> best = Best(report.distances);
  text += "best: " + (best ? std::to_string(*best) : std::string("none")) + "\n";
  text += "ended: " + report.ending + "\n";
  if (!report.fault.empty()) text += "fault: " + report.fault + "\n";
  return text;
}

// Quotes a string of arbitrary bytes so that the result is valid JSON and valid UTF-8, whatever
// encoding a file name came in.
std::string JsonString(const std::string& text) {
  std::string json = "\"";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
      ++i;
      continue;
    }
    if (c < 0x80) {
      json += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole, shortest, in-range UTF-8 sequence is kept as it is; any other byte is Latin-1.
    size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                    : c >= 0xe0 && c <= 0xef ? 3
                    : c >= 0xf0 && c <= 0xf4 ? 4
                                             : 0;
    // The length is checked first, so a sequence cut off by the end of the text is not read past
    // it.
    bool whole = length != 0 && i + length <= size;
    // Bytes after the first must have the form 10xxxxxx, that is 0x80 to 0xbf.
    for (size_t k = 1; whole && k < length; ++k) whole = (bytes[i + k] & 0xc0) == 0x80;
    if (whole && length == 3) {
      const unsigned char next = bytes[i + 1];
      // After 0xe0, a byte below 0xa0 would encode a code point that fits in two bytes; after
      // 0xed, one from 0xa0 up would encode a surrogate, U+D800 to U+DFFF.
      whole = !(c == 0xe0 && next < 0xa0) && !(c == 0xed && next >= 0xa0);
    }
    if (whole && length == 4) {
      const unsigned char next = bytes[i + 1];
      // After 0xf0, a byte below 0x90 would encode a code point below U+10000, which fits in three
      // bytes; after 0xf4, one from 0x90 up would pass U+10FFFF.
      whole = !(c == 0xf0 && next < 0x90) && !(c == 0xf4 && next >= 0x90);
    }
    if (whole) {
      json.append(text, i, length);
      i += length;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
    json += escaped;
    ++i;
  }
  return json + "\"";
}

// Builds one object on a single line, ended by a line feed. A damaged recording gets just file,
// result and fault; missing values are written as null rather than left out.
std::string VerifyJson(const VerifyReport& report) {
  std::string json = "{\"file\":" + JsonString(report.file);
  json += std::string(",\"result\":\"") + ResultName(report.result) + "\"";
  if (report.result != VerifyReport::Result::Damaged) {
    json += ",\"format\":" + std::to_string(report.format);
    json += ",\"writtenBy\":" + (report.writer.empty() ? "null" : JsonString(report.writer));
    json += ",\"milliseconds\":" + std::to_string(report.milliseconds);
    json += ",\"passes\":" + std::to_string(report.passes);
    json += ",\"distances\":[";
    for (size_t i = 0; i < report.distances.size(); ++i) {
      if (i != 0) json += ',';
      json += std::to_string(report.distances[i]);
    }
    json += "]";
    const std::optional<int64_t> best = Best(report.distances);
    json += ",\"best\":" + (best ? std::to_string(*best) : std::string("null"));
    json += std::string(",\"lastInFlight\":") + (report.lastInFlight ? "true" : "false");
    json += ",\"ended\":" + JsonString(report.ending);
  }
  json += ",\"fault\":" + (report.fault.empty() ? "null" : JsonString(report.fault));
  return json + "}\n";
}

}  // namespace platform
