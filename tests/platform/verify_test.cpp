// What --verify makes of the labels a run draws, and how it reports it.
#include "platform/verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drawn_text.h"

namespace {

using platform::GameTally;
using platform::VerifyReport;

// Frames as the game draws them: the menu's three strings, or the label alone in flight.
std::vector<std::string> Menu(int distance) {
  return {"New Game", "Quit", "Distance: " + std::to_string(distance)};
}
std::vector<std::string> Flight(int distance) { return {"Distance: " + std::to_string(distance)}; }

// Each case feeds a fresh tally and checks one distance per game, in the order played. In the
// crash case the labels 0, 1, 2 in flight and then the menu's 2 give one game of 2. In the
// menu-to-menu case the 5 drawn under the first menu belongs to no game, and the last game counts
// as 0 because it crashed at once.
TEST(GameTally, GamesFromTheLabelsDrawn) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> frames;
    // One entry per game, with a game still in flight at the end counted by its last label so far.
    std::vector<int64_t> distances;
    // True when the last frame drawn was a flight, so that the last distance is not a final one.
    bool inFlight;
  };
  const Case cases[] = {
      {"the menu alone: no game", {Menu(0), Menu(0)}, {}, false},
      {"one game to a crash",
       {Menu(0), Flight(0), Flight(1), Flight(2), Menu(2), Menu(2)},
       {2},
       false},
      {"the run ends in flight", {Menu(0), Flight(0), Flight(7)}, {7}, true},
      {"two games, the second shorter",
       {Menu(0), Flight(0), Flight(12), Menu(12), Flight(0), Flight(3), Menu(3)},
       {12, 3},
       false},
      {"a game started from the menu of the one before",
       {Menu(5), Flight(0), Flight(1), Menu(1), Flight(0), Menu(0)},
       {1, 0},
       false},
      {"a label past the wrap, then the largest one",
       {Flight(-5), Flight(2147483647 / 20)},
       {2147483647 / 20},
       true},
      {"other text and bad labels are no distance",
       {Menu(0), {"Distance: ", "Distance: 1x", "Distance 4", "Score: 9"}, Flight(4)},
       {4},
       true},
  };
  for (const Case& c : cases) {
    GameTally tally;
    for (const auto& frame : c.frames) {
      // The tally gets single strings and no mark between frames, so it can only tell a menu's
      // label from a flight's by the strings drawn before it.
      for (const std::string& text : frame) tally.OnText(text.c_str());
    }
    EXPECT_EQ(tally.Distances(), c.distances) << c.what;
    EXPECT_EQ(tally.InFlight(), c.inFlight) << c.what;
  }
}

// The first label follows the menu's strings and starts no game; the second comes without them, so
// it is a flight that has reached 9.
TEST(GameTally, SeesWhatTheGameDrawsThroughTheHook) {
  GameTally tally;
  platform::SetTextObserver(&tally);
  for (const char* text : {"New Game", "Quit", "Distance: 0", "Distance: 9"}) {
    platform::NoteDrawnText(text);
  }
  // The observer is a local of this test, so it must be taken out before the tally goes. The 50
  // noted afterwards must reach nobody, or the distance would be 50.
  platform::SetTextObserver(nullptr);
  platform::NoteDrawnText("Distance: 50");
  EXPECT_EQ(tally.Distances(), std::vector<int64_t>{9});
}

TEST(VerifyReport, JsonStringsEscapeWhatJsonCannotHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.tanvek", "\"plain.tanvek\""},
      {"a \"quoted\" \\ name", "\"a \\\"quoted\\\" \\\\ name\""},
      {"line\nfeed\ttab\x01\x7f", "\"line\\u000afeed\\u0009tab\\u0001\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x81",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x81\""},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
      {"x\x80y\xc3", "\"x\\u0080y\\u00c3\""},
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(platform::JsonString(text), json) << json;
}

// Both forms are compared whole, so the order of the fields and the line ends count as part of the
// format.
TEST(VerifyReport, TextAndJsonSayTheSame) {
  VerifyReport report;
  report.file = "runs/best.tanvek";
  report.format = 1;
  // Shown in the text as seconds with three decimals, 65.004, where the zeros after the point must
  // not be lost; the JSON keeps the whole number.
  report.milliseconds = 65004;
  report.passes = 65005;
  // The best is the largest, 340, not the last, 7.
  report.distances = {12, 340, 7};
  report.lastInFlight = true;
  report.ending = "close signal SIGTERM";
  EXPECT_EQ(platform::VerifyText(report),
            "file: runs/best.tanvek\nresult: replayed\nformat: 1\nwritten by: not said\n"
            "duration: 65.004 s (65005 passes)\ngames: 3\ndistances: 12 340 7 (in flight)\n"
            "best: 340\nended: close signal SIGTERM\n");
  EXPECT_EQ(platform::VerifyJson(report),
            "{\"file\":\"runs/best.tanvek\",\"result\":\"replayed\",\"format\":1,"
            "\"writtenBy\":null,\"milliseconds\":65004,\"passes\":65005,\"distances\":[12,340,7],"
            "\"best\":340,\"lastInFlight\":true,\"ended\":\"close signal SIGTERM\","
            "\"fault\":null}\n");

  // A damaged recording has only its file, result and fault reported, with no counts that could be
  // taken for those of a replay.
  VerifyReport damaged;
  damaged.file = "cut.tanvek";
  damaged.result = VerifyReport::Result::Damaged;
  damaged.fault = "cut.tanvek:12: cut short (no end line)";
  EXPECT_EQ(platform::VerifyText(damaged),
            "file: cut.tanvek\nresult: damaged\nfault: cut.tanvek:12: cut short (no end line)\n");
  EXPECT_EQ(platform::VerifyJson(damaged),
            "{\"file\":\"cut.tanvek\",\"result\":\"damaged\","
            "\"fault\":\"cut.tanvek:12: cut short (no end line)\"}\n");

  // Without games the best is none, or null in JSON, since a 0 would look like a game that crashed
  // at once.
  VerifyReport none;
  none.file = "-";
  none.ending = "quit";
  EXPECT_NE(platform::VerifyText(none).find("games: 0\ndistances: none\nbest: none\n"),
            std::string::npos);
  EXPECT_NE(platform::VerifyJson(none).find("\"distances\":[],\"best\":null"), std::string::npos);
}

}  // namespace
