// Verifying a recording: what a replay reached, told from the labels the game draws, and the
// report --verify prints about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Sees each string the game draws (platform/drawn_text.h). Null for none; not owned.
class TextObserver {
 public:
  virtual ~TextObserver() = default;
  virtual void OnText(const char* text) = 0;
};
void SetTextObserver(TextObserver* observer);

// Follows the games of a run from the labels drawn: a frame in play draws the distance label
// alone; the menu draws "New Game" and "Quit" before it. A game starts with the first frame in
// play after the menu; it reached the distance its label shows last, the menu's after its crash.
class GameTally : public TextObserver {
 public:
  void OnText(const char* text) override;
  // The distance each game reached, in order.
  const std::vector<int64_t>& Distances() const { return distances_; }
  // Whether the last game was still in flight when the run ended.
  bool InFlight() const { return inFlight_; }

 private:
  std::vector<int64_t> distances_;
  bool menuDrawn_ = false;
  bool inFlight_ = false;
};

// What one --verify of a file found.
struct VerifyReport {
  enum class Result { Replayed, Damaged, Diverged };
  std::string file;
  Result result = Result::Replayed;
  std::string fault;               // damaged or diverged: the one line that says so
  int format = 0;                  // the recording's format version
  std::string writer;              // the program and target that wrote it; empty: not said
  uint64_t milliseconds = 0;       // virtual time from the first tick to the last
  uint64_t passes = 0;             // passes of the game's loop
  std::vector<int64_t> distances;  // each game's
  bool lastInFlight = false;       // the last game was not over when the run ended
  std::string ending;              // how the run ended: "quit", "close", "end of recording", ...
};

// The best of the distances; none without a game.
std::optional<int64_t> Best(const std::vector<int64_t>& distances);

// The report as text: a few "name: value" lines, the same for the same run on every target.
std::string VerifyText(const VerifyReport& report);
// The report as one JSON object on one line, ending in a line feed.
std::string VerifyJson(const VerifyReport& report);
// A JSON string literal of text: quotes, backslashes and control characters escaped; bytes that
// are not UTF-8 are taken as Latin-1, so that any file name gives valid JSON.
std::string JsonString(const std::string& text);

}  // namespace platform
