// Recordings: what a run takes from outside, written compactly, read back strictly and played
// again call for call.
#include "platform/recording.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_driver.h"
#include "platform/host_options.h"
#include "platform/recorder.h"
#include "platform/replayer.h"
#include "platform_fixture.h"
#include "sandbox.h"

namespace {

using platform::HeadlessDriver;
using platform::HostInput;
using platform::Recording;
using platform_test::CoreTest;
using platform_test::Event;
using platform_test::MakeWindow;
using platform_test::TempDir;

// Binary mode keeps every byte as given, since some callers test "\r\n" line ends, control bytes
// and exact line lengths. The unnamed stream is destroyed at the end of its statement, which
// flushes and closes the file before the path goes to a reader. Writing the same name again
// replaces the earlier text, which the tests that loop over cases rely on.
std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = (dir.path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A loop shaped like the game's: drain the queue, then, in the foreground, read the clock once
// or (every fifth tick) three times. Returns what it saw, one line per message or tick.
std::vector<std::string> Loop() {
  std::vector<std::string> seen;
  HWND window = MakeWindow();
  // WM_QUIT only sets the flag: the rest of the queue is still drained, and the foreground check
  // below still runs once more before the loop ends. What the loop saw can therefore hold messages
  // or ticks after the quit message.
  for (bool stop = false; !stop;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) stop = true;
      seen.push_back("message " + std::to_string(msg.message) + " " + std::to_string(msg.wParam) +
                     " " + std::to_string(msg.lParam));
      TranslateMessage(&msg);
    }
    // No clock is read while the window is in the background, so those passes have a poll but no
    // tick, unlike the foreground ones.
    if (GetForegroundWindow() == window) {
      const DWORD tick = GetTickCount();
      seen.push_back("tick " + std::to_string(tick));
      // The extra reads give the run two pass shapes. When each pass moves the clock by 1 and
      // repeated reads in a pass do not, four passes step by +1 and the fifth by +1, +0, +0, which
      // the recording writes as the repeating group 4,1x1/0/0.
      if (tick % 5 == 0) {
        seen.push_back("tick " + std::to_string(GetTickCount()));
        seen.push_back("tick " + std::to_string(GetTickCount()));
      }
    }
  }
  return seen;
}

// Runs Loop over host, recorded to path; recorded gets what the loop saw.
void RecordLoop(HeadlessDriver& host, const std::string& path, std::vector<std::string>& recorded) {
  platform::RecordingDriver recorder(host);
  std::string error;
  ASSERT_TRUE(recorder.Open(path, error)) << error;
  platform::SetDriver(&recorder);
  recorded = Loop();
  // The driver is set through a plain pointer to a local object, so it is taken back before the
  // recorder is closed and before it goes out of scope. After this no platform call can reach a
  // finished recorder.
  platform::SetDriver(nullptr);
  ASSERT_TRUE(recorder.Close(error)) << error;
}

class RecordingTest : public CoreTest {};

TEST_F(RecordingTest, ReplayGivesTheRecordedRunCallForCall) {
  TempDir dir;
  const std::string path = (dir.path() / "run.rec").string();
  std::vector<std::string> recorded;
  {
    // The start is 256 ms short of the wrap. The offset 40 is still before it, while 0xFFFFFF00 +
    // 300 comes out as 44 in 32-bit arithmetic, so the stylus goes down before the wrap and comes
    // up after it.
    HeadlessDriver host(0xFFFFFF00u);  // across the 32-bit wrap
    host.Schedule(0xFFFFFF00u + 40, Event(HostInput::Kind::StylusDown, 155, 165));
    // Shares its tick with the stylus-down, so two inputs reach the game together. The recording
    // must keep both, in this order and on adjacent lines, which the search for "down 155
    // 165\nmove 150 160\n" checks.
    host.Schedule(0xFFFFFF00u + 40, Event(HostInput::Kind::StylusMove, 150, 160));
    host.Schedule(0xFFFFFF00u + 300, Event(HostInput::Kind::StylusUp, 150, 160));
    host.Schedule(0xFFFFFF00u + 400, Event(HostInput::Kind::FocusLost));
    host.Schedule(0xFFFFFF00u + 700, Event(HostInput::Kind::FocusGained));
    host.Schedule(0xFFFFFF00u + 800, Event(HostInput::Kind::KeyDown, 0, 0, VK_MENU));
    host.Schedule(0xFFFFFF00u + 801, Event(HostInput::Kind::KeyDown, 0, 0, VK_RETURN));
    host.Schedule(0xFFFFFF00u + 1000, Event(HostInput::Kind::Close));
    ASSERT_NO_FATAL_FAILURE(RecordLoop(host, path, recorded));
  }
  // Makes sure the run is long enough for the compactness check to mean something. That check
  // allows fewer than one line of file for every ten things seen: 501 entries would allow at most
  // 50 lines.
  ASSERT_GT(recorded.size(), 500u);
  const std::string text = test_support::ReadFile(path);
  // Passes without input take a word each at most, not a line.
  EXPECT_LT(std::count(text.begin(), text.end(), '\n') * 10, static_cast<long>(recorded.size()))
      << text;
  EXPECT_NE(text.find("down 155 165\nmove 150 160\n"), std::string::npos) << text;
  EXPECT_NE(text.find("focus-lost\n"), std::string::npos) << text;
  // Passes that alternate between shapes (three ticks every fifth) are written as a group.
  EXPECT_NE(text.find("*4,1x1/0/0"), std::string::npos) << text;

  // Both runs take place in one test, so the core is reset between them and the replay does not
  // start from what the recorded run left behind.
  platform::ResetCore();
  Recording recording;
  std::string error;
  ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
  HeadlessDriver host(12345);  // its own clock and inputs play no part
  host.Schedule(12345 + 10, Event(HostInput::Kind::KeyDown, 0, 0, 'Z'));
  // The replay takes over the recording, which must not be used after the move. The last argument
  // is false here and true in the test of a replay paced in the window, where the host's own close
  // does count.
  platform::ReplayDriver replay(std::move(recording), host, false);
  platform::SetDriver(&replay);
  const std::vector<std::string> replayed = Loop();
  platform::SetDriver(nullptr);
  // An empty string means that the calls matched the recording in kind and order. The comparison
  // after it is a separate check, on the values and messages those calls gave the loop.
  EXPECT_EQ(replay.Divergence(), "");
  EXPECT_EQ(replayed, recorded);
}

TEST_F(RecordingTest, ARunThatLeavesTheRecordingIsClosedAndSaysWhere) {
  TempDir dir;
  struct Case {
    const char* what;
    const char* items;  // after the first two lines
    const char* divergence;
  };
  const Case cases[] = {
      {"ran past the end", "idle 3\n", ""},
      {"asked for a tick where it polled", "poll\npoll\n",
       "the run left the recording at line 4: it asked for a tick count where it polled the host"},
      {"polled where it had ticks", "idle 2x1/1\n",
       "the run left the recording at line 3: it asked for a poll of the host where it had a tick "
       "count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    const std::string path =
        Write(dir, "r.rec", std::string("tanvek-recording 1\nforeground 1\n") + c.items + "end\n");
    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
    HeadlessDriver host;
    platform::ReplayDriver replay(std::move(recording), host, false);
    platform::SetDriver(&replay);
    const std::vector<std::string> seen = Loop();  // ends: the window is closed
    platform::SetDriver(nullptr);
    // Loop returns only after it has seen WM_QUIT, so a replay that did not close the window would
    // hang here and never reach this check. The entry is the message number 18 with both
    // parameters zero.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "message 18 0 0"), seen.end());  // WM_QUIT
    EXPECT_EQ(replay.Divergence(), c.divergence);
  }
}

// Closing the window of a replay paced in the window (the player, or a signal) ends the replay
// wherever the close falls: the passes the game makes on its way out follow no recording, and
// that is not a divergence. The close comes at each phase of the loop's five-tick shape. The
// player's other input plays no part: until the close the run is the recorded one.
TEST_F(RecordingTest, ACloseFromOutsideEndsAPacedReplayWithoutDiverging) {
  TempDir dir;
  const std::string path = (dir.path() / "run.rec").string();
  std::vector<std::string> recorded;
  {
    HeadlessDriver host(1000);
    host.Schedule(1000 + 40, Event(HostInput::Kind::StylusDown, 155, 165));
    host.Schedule(1000 + 300, Event(HostInput::Kind::StylusUp, 150, 160));
    // Closes the recorded run 2000 ms after its start, far later than the closes tried below, so
    // each of those has to cut the replay short.
    host.Schedule(1000 + 2000, Event(HostInput::Kind::Close));
    ASSERT_NO_FATAL_FAILURE(RecordLoop(host, path, recorded));
  }
  // 100 to 104 give each remainder of a division by five once, so the close meets the single-read
  // passes as well as the pass with three reads. 557 adds a later close, past the offset 300 at
  // which the recorded stylus comes up.
  for (const uint32_t closeAt : {100u, 101u, 102u, 103u, 104u, 557u}) {
    SCOPED_TRACE(closeAt);
    platform::ResetCore();
    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
    HeadlessDriver player(0);  // the window's own clock and input: only its close counts
    player.Schedule(20, Event(HostInput::Kind::StylusDown, 10, 10));
    player.Schedule(30, Event(HostInput::Kind::KeyDown, 0, 0, 'Q'));
    player.Schedule(50, Event(HostInput::Kind::FocusLost));
    player.Schedule(closeAt, Event(HostInput::Kind::Close));
    platform::ReplayDriver replay(std::move(recording), player, true);
    platform::SetDriver(&replay);
    const std::vector<std::string> seen = Loop();  // ends: the window is closed
    platform::SetDriver(nullptr);
    EXPECT_EQ(replay.Divergence(), "");
    // Has to come before the comparison below: std::equal is given no end for recorded and reads
    // as many entries from it as seen has before the quit message. A shorter seen keeps that
    // inside the vector.
    ASSERT_LT(seen.size(), recorded.size()) << "the replay did not end at the close";
    const auto quit = std::find(seen.begin(), seen.end(), "message 18 0 0");  // WM_QUIT
    ASSERT_NE(quit, seen.end());
    // Only the entries before the quit message are compared. What the loop does after it, such as
    // one more tick, belongs to no recorded pass. A stylus, key or focus message from the player
    // would show up as a difference in this prefix.
    EXPECT_TRUE(std::equal(seen.begin(), quit, recorded.begin()))
        << "the player's input reached the game";
  }
}

// A close carries what asked for it: the window system (nothing), or a signal by its name.
TEST_F(RecordingTest, ACloseIsRecordedWithItsCauseAndReadBack) {
  TempDir dir;
  const struct {
    const char* signalName;
    const char* line;
  } cases[] = {{"", "close"},
               {"SIGHUP", "close signal SIGHUP"},
               {"SIGTERM", "close signal SIGTERM"},
               {"SIGINT", "close signal SIGINT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    platform::ResetCore();
    const std::string path = (dir.path() / "close.rec").string();
    {
      struct Host : HeadlessDriver {
        // Passes an input straight to the inherited Feed, so the test decides when it arrives
        // without scheduling it at a tick or running a loop.
        void Send(const platform::HostInput& input) { Feed(input); }
      } host;
      platform::RecordingDriver recorder(host);
      std::string error;
      ASSERT_TRUE(recorder.Open(path, error)) << error;
      platform::SetDriver(&recorder);
      host.Send(platform::HostInput{.kind = platform::HostInput::Kind::Close,
                                    .signalName = c.signalName});
      // The window takes nothing after its close, and nothing of it is recorded.
      host.Send(platform::HostInput{.kind = platform::HostInput::Kind::FocusLost});
      platform::SetDriver(nullptr);
      ASSERT_TRUE(recorder.Close(error)) << error;
    }
    const std::string text = test_support::ReadFile(path);
    // The newline in front makes the close a whole line, so "close" cannot match the tail of
    // another one. The end line right behind it shows that the focus loss sent after the close
    // left no trace in the file.
    EXPECT_NE(text.find(std::string("\n") + c.line + "\nend\n"), std::string::npos) << text;

    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
    // The opening lines and the end line are not items, so a recording of one close holds exactly
    // one. InputOf turns that item back into the input with its kind and signal name.
    ASSERT_EQ(recording.items.size(), 1u);
    EXPECT_EQ(recording.InputOf(recording.items[0]).kind, platform::HostInput::Kind::Close);
    EXPECT_EQ(recording.InputOf(recording.items[0]).signalName, c.signalName);
  }
}

// One step of a walk through a recording: a poll line ('P'), the poll of an idle pass ('p'), a
// tick ('t', with its step) or an input ('i').
struct Walked {
  // Says which of the other fields counts: step for 't', input for 'i'. The rest keep their
  // defaults, so the defaulted comparison can look at the whole struct, and a short form such as
  // {'p'} builds a complete value.
  char what = 0;
  uint32_t step = 0;
  platform::HostInput input = {};
  bool operator==(const Walked&) const = default;
};

// Lets a failed comparison print readable steps. An input is shown as its recording line, so the
// message can be matched against the file text printed with it.
std::ostream& operator<<(std::ostream& out, const Walked& w) {
  out << w.what;
  if (w.what == 't') out << " +" << w.step;
  if (w.what == 'i') out << " " << platform::InputLine(w.input);
  return out;
}

std::vector<Walked> TakeAll(const Recording& recording) {
  std::vector<Walked> walked;
  platform::RecordingCursor cursor(recording);
  using Next = platform::RecordingCursor::Next;
  // Settle says what comes next, and the Take call of that same kind then consumes it. Settling
  // again after each Take is what moves the walk on through repeated passes and groups until End.
  for (Next next = cursor.Settle(); next != Next::End; next = cursor.Settle()) {
    if (next == Next::Poll) {
      // TakePoll returns true for a poll written as a line of its own and false for one that
      // belongs to an idle pass. Keeping the two apart shows whether the reader mixes them up.
      walked.push_back({cursor.TakePoll() ? 'P' : 'p'});
    } else if (next == Next::Tick) {
      walked.push_back({'t', cursor.TakeTick()});
    } else {
      walked.push_back({'i', 0, cursor.TakeInput()});
    }
  }
  return walked;
}

// The passes of idle runs as a walk gives them.
void Expand(const std::vector<platform::IdlePassRun>& runs, uint64_t repeats,
            std::vector<Walked>& walked) {
  // The whole list is repeated, not each run by itself. For three repeats of {1, {1}} and {1, {1,
  // 0, 0}} one round gives p, t1, p, t1, t0, t0, so the walk has 18 steps in all. A run without
  // steps gives polls alone.
  for (uint64_t r = 0; r < repeats; ++r) {
    for (const platform::IdlePassRun& run : runs) {
      for (uint64_t n = 0; n < run.count; ++n) {
        walked.push_back({'p'});
        for (uint32_t step : run.steps) walked.push_back({'t', step});
      }
    }
  }
}

// What the writer's lines say is what the reader takes from them: inputs of every kind, ticks,
// and idle runs of every shape, alone and in repeated groups, across more than one idle line.
TEST_F(RecordingTest, WrittenLinesReadBackAsWritten) {
  using platform::HostInput;
  using platform::IdlePassRun;
  using Kind = HostInput::Kind;
  // Fields left out keep their defaults and are compared as well, so a line that does not carry a
  // field must read back with the default. The coordinates reach both ends of a 32-bit int; the
  // lowest is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const HostInput inputs[] = {
      {.kind = Kind::StylusDown, .x = 0, .y = 319},
      {.kind = Kind::StylusMove, .x = -2147483647 - 1, .y = 2147483647},
      {.kind = Kind::StylusUp, .x = -5, .y = 7},
      {.kind = Kind::KeyDown, .key = 'Q'},
      {.kind = Kind::KeyDown, .key = '7', .alt = true},
      {.kind = Kind::KeyDown, .key = VK_SPACE, .repeat = true},
      {.kind = Kind::KeyDown, .key = VK_F10, .alt = true, .repeat = true},
      {.kind = Kind::KeyDown, .key = 0xC0},
      {.kind = Kind::KeyUp, .key = VK_MENU, .alt = true},
      {.kind = Kind::KeyUp, .key = VK_RETURN},
      {.kind = Kind::FocusLost},
      {.kind = Kind::FocusLost, .minimised = true},
      {.kind = Kind::FocusGained},
      {.kind = Kind::Close},
      {.kind = Kind::Close, .signalName = "SIGTERM"},
      {.kind = Kind::PadDown, .pad = 0, .button = platform::PadButton::South},
      {.kind = Kind::PadUp, .pad = 4294967295u, .button = platform::PadButton::DpadLeft},
      {.kind = Kind::PadTrigger, .pad = 3, .button = platform::PadButton::RightTrigger, .value = 0},
      {.kind = Kind::PadTrigger,
       .pad = 1,
       .button = platform::PadButton::LeftTrigger,
       .value = 32767},
      {.kind = Kind::PadRemoved, .pad = 7},
  };
  // Runs alone: one tick of +1, several ticks, ticks of 0 and of the largest step, no tick.
  const std::vector<IdlePassRun> runs = {
      {1, {1}}, {5, {1}},    {3, {7}}, {2, {1, 0, 0}}, {4, {}}, {1, {0}}, {2, {4294967295u, 3}},
      {6, {}},  {1, {2, 2}}, {9, {1}}, {1, {16}},      {2, {}}, {3, {1}}, {1, {5, 5, 5, 5}}};
  // Groups: two runs, one of them without a tick, and the most runs a group holds.
  const struct {
    uint64_t repeats;
    std::vector<IdlePassRun> runs;
  } groups[] = {{3, {{1, {1}}, {1, {1, 0, 0}}}},
                {2, {{2, {}}, {1, {5}}}},
                {1000, {{1, {1}}, {1, {}}}},
                {4, {{1, {3}}, {2, {}}, {1, {1}}, {7, {9, 1}}}}};

  // Starts in the background, unlike the hand-written texts in these tests, so that the foreground
  // flag is seen to be read as false as well.
  std::vector<std::string> lines = platform::OpeningLines(false);
  std::vector<Walked> expected;
  for (const HostInput& input : inputs) {
    lines.push_back(platform::kPollLine);
    expected.push_back({'P'});
    lines.push_back(platform::InputLine(input));
    expected.push_back({'i', 0, input});
  }
  // The smallest and the largest step a tick line can carry; 4294967295 is the top of 32 bits.
  lines.push_back(platform::TickLine(0));
  lines.push_back(platform::TickLine(4294967295u));
  expected.push_back({'t', 0});
  expected.push_back({'t', 4294967295u});
  // Collected in the same order as the expected steps: first the single runs, then the groups. The
  // walk is compared step by step, so the two lists must be built in parallel.
  std::vector<std::string> tokens;
  for (const IdlePassRun& run : runs) tokens.push_back(platform::RunToken(run));
  Expand(runs, 1, expected);
  for (const auto& group : groups) {
    tokens.push_back(platform::GroupToken(group.repeats, group.runs));
    Expand(group.runs, group.repeats, expected);
  }
  const std::vector<std::string> idle = platform::IdleLines(tokens);
  // The 14 single runs and 4 groups make 18 tokens. A line may have at most 12 spaces, thus 12
  // tokens after the word idle, so they need at least two lines and the reader has to carry on
  // from one to the next.
  ASSERT_GE(idle.size(), 2u);
  for (const std::string& line : idle) {
    EXPECT_EQ(line.rfind("idle ", 0), 0u) << line;
    EXPECT_LE(std::count(line.begin(), line.end(), ' '), 12) << line;
  }
  lines.insert(lines.end(), idle.begin(), idle.end());
  // Follows the idle lines with no poll line between them. The reader must finish the last repeat
  // of the last group before it hands this input out.
  lines.push_back(platform::InputLine(inputs[3]));
  expected.push_back({'i', 0, inputs[3]});
  lines.push_back(platform::kEndLine);

  TempDir dir;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string path = Write(dir, "round.rec", text);
  Recording recording;
  std::string error;
  ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error << "\n" << text;
  EXPECT_FALSE(recording.foreground);
  const std::vector<Walked> walked = TakeAll(recording);
  // The lengths must match before the loop, which uses one index for both vectors. Comparing step
  // by step then names the first step that differs, where comparing the vectors whole would print
  // them in full.
  ASSERT_EQ(walked.size(), expected.size()) << text;
  for (size_t i = 0; i < walked.size(); ++i) {
    ASSERT_EQ(walked[i], expected[i]) << "step " << i << "\n" << text;
  }
}

TEST_F(RecordingTest, TheSecondLineMayNameTheWriter) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    std::string writer;
  };
  const Case cases[] = {
      {"an older recording names none", "tanvek-recording 1\nforeground 1\nidle 3\nend\n", ""},
      {"the writer",
       "tanvek-recording 1\n# written by tanvek 1.4.0 linux-aarch64\nforeground 1\nidle 3\nend\n",
       "tanvek 1.4.0 linux-aarch64"},
      {"only the second line says it",
       "tanvek-recording 1\n# a comment\n# written by tanvek 1.4.0 web\nforeground 1\nidle "
       "3\nend\n",
       ""},
      {"shown as a message shows text",
       "tanvek-recording 1\n# written by x\x1b[2J\nforeground 1\nidle 3\nend\n", "x\\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(Write(dir, "writer.rec", c.text), recording, error))
        << error;
    EXPECT_EQ(recording.writer, c.writer);
    EXPECT_EQ(recording.format, 1);
    // Each case has the same three idle passes, so this shows that the comment lines add nothing
    // to the run, whether or not they name a writer.
    EXPECT_EQ(recording.Length().passes, 3u);
  }
  // What a recorder writes names this program, and reads back so.
  std::string text;
  // With only an end line behind them, the opening lines already make a complete recording with no
  // items.
  for (const std::string& line : platform::OpeningLines(true)) text += line + "\n";
  Recording recording;
  std::string error;
  ASSERT_TRUE(platform::LoadRecording(Write(dir, "mine.rec", text + "end\n"), recording, error))
      << error;
  EXPECT_EQ(recording.writer, platform::WriterName());
  // The name, version and target --version gives, without its parentheses.
  std::string version = TANVEK_VERSION_LINE;
  std::erase(version, '(');
  std::erase(version, ')');
  EXPECT_EQ(platform::WriterName(), version);
}

// A recording of either version reads to the same items; a pad line may leave out pad 0, and
// is written with it.
TEST_F(RecordingTest, BothVersionsReadTheSame) {
  using platform::HostInput;
  using Kind = HostInput::Kind;
  // The trigger is given in capitals and two of the pad lines name no pad. Both spellings must
  // read to the same values as the full form in small letters, which is what InputLine writes back
  // below.
  const std::string items =
      "poll\ndown 1 2\npad-down a\npad-trigger RT 20000 2\npad-up a 0\npad-removed\nend\n";
  const std::vector<Walked> expected = {
      {'P'},
      {'i', 0, {.kind = Kind::StylusDown, .x = 1, .y = 2}},
      {'i', 0, {.kind = Kind::PadDown, .button = platform::PadButton::South}},
      {'i',
       0,
       {.kind = Kind::PadTrigger,
        .pad = 2,
        .button = platform::PadButton::RightTrigger,
        .value = 20000}},
      {'i', 0, {.kind = Kind::PadUp, .button = platform::PadButton::South}},
      {'i', 0, {.kind = Kind::PadRemoved}},
  };
  TempDir dir;
  for (const char* version : {"tanvek-recording 1", "tanvek-recording 2"}) {
    SCOPED_TRACE(version);
    const std::string path = Write(dir, "v.rec", std::string(version) + "\nforeground 1\n" + items);
    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
    EXPECT_EQ(TakeAll(recording), expected);
  }
  // Recordings are written in version 2, though version 1 can still be read.
  EXPECT_EQ(platform::OpeningLines(true)[0], "tanvek-recording 2");
  EXPECT_EQ(platform::InputLine(expected[2].input), "pad-down a 0");
  EXPECT_EQ(platform::InputLine(expected[3].input), "pad-trigger rt 20000 2");
  EXPECT_EQ(platform::InputLine(expected[5].input), "pad-removed 0");
}

TEST_F(RecordingTest, BadRecordingsAreRefusedWithFileLineAndCause) {
  TempDir dir;
  const std::string head = "tanvek-recording 1\nforeground 1\n";
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // after "PATH:"
  };
  // The version cases show where the two messages part. 3 and 4294967295 are numbers above 2 and
  // count as newer, while 0 and 4294967296, the first value past 32 bits, count only as another
  // version. An empty file has no line to name, so its message carries no number.
  const Case cases[] = {
      {"empty", "", " empty, not a recording"},
      {"a newer version", "tanvek-recording 3\n# written by tanvek 9.0.0 web\nend\n",
       "1: a recording of format version 3, newer than this game reads (2): a later version of "
       "it wrote the file"},
      {"a far newer version", "tanvek-recording 4294967295\nend\n",
       "1: a recording of format version 4294967295, newer than this game reads (2): a later "
       "version of it wrote the file"},
      {"version 0", "tanvek-recording 0\nend\n",
       "1: a recording of another version ('tanvek-recording 0'; this game reads versions 1 to "
       "2)"},
      {"a version past 32 bits", "tanvek-recording 4294967296\nend\n",
       "1: a recording of another version ('tanvek-recording 4294967296'; this game reads "
       "versions 1 to 2)"},
      {"not a recording", "10 down 1 2\n",
       "1: not a recording (the first line is not 'tanvek-recording 2')"},
      {"cut short", head + "idle 5\npoll\n", "4: cut short (no end line)"},
      {"no foreground line", "tanvek-recording 1\nidle 5\nend\n",
       "2: the foreground line is missing"},
      {"unknown item", head + "jump 3\nend\n", "3: unknown item 'jump': jump 3"},
      {"tick without a sign", head + "tick 5\nend\n", "3: a tick line needs one step, +D: tick 5"},
      {"tick too large", head + "tick +4294967296\nend\n",
       "3: a tick line needs one step, +D: tick +4294967296"},
      {"bad idle run", head + "idle 4 0 2\nend\n", "3: bad run of idle passes '0': idle 4 0 2"},
      {"bad idle shape", head + "idle 3x1/\nend\n", "3: bad run of idle passes '3x1/': idle 3x1/"},
      {"one coordinate", head + "down 5\nend\n",
       "3: down needs two whole numbers, X and Y: down 5"},
      {"bad key", head + "keydown fn\nend\n", "3: keydown needs a key: keydown fn"},
      {"repeat on a release", head + "keyup A repeat\nend\n",
       "3: unexpected 'repeat' after the key: keyup A repeat"},
      {"after the end", head + "end\npoll\n", "4: something after the end line"},
      {"a control byte, quoted", head + "poll\x1b[2J\nend\n",
       "3: unknown item 'poll\\x1b[2J': poll\\x1b[2J"},
      {"close with a word", head + "close now\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close now"},
      {"close signal without a name", head + "close signal\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close signal"},
      {"close signal in small letters", head + "close signal sighup\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close signal sighup"},
      {"close signal SIG alone", head + "close signal SIG\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close signal SIG"},
      {"pad button unknown", head + "pad-down select 0\nend\n",
       "3: pad-down needs a button and may name a pad: pad-down select 0"},
      {"pad-up without a button", head + "pad-up\nend\n",
       "3: pad-up needs a button and may name a pad: pad-up"},
      {"pad number too large", head + "pad-down a 4294967296\nend\n",
       "3: pad-down needs a button and may name a pad: pad-down a 4294967296"},
      {"pad with a word too many", head + "pad-up a 1 2\nend\n",
       "3: pad-up needs a button and may name a pad: pad-up a 1 2"},
      {"pad trigger past full", head + "pad-trigger rt 32768 0\nend\n",
       "3: pad-trigger needs a trigger (lt or rt), a value 0 to 32767, and may name a pad: "
       "pad-trigger rt 32768 0"},
      {"pad trigger that is a button", head + "pad-trigger a 5\nend\n",
       "3: pad-trigger needs a trigger (lt or rt), a value 0 to 32767, and may name a pad: "
       "pad-trigger a 5"},
      {"pad removed with a button", head + "pad-removed a\nend\n",
       "3: pad-removed may name a pad and takes nothing else: pad-removed a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(dir, "bad.rec", c.text);
    Recording recording;
    std::string error;
    EXPECT_FALSE(platform::LoadRecording(path, recording, error));
    // The message is compared whole, so a change to its wording, its line number or its quoting of
    // the line must be made here too.
    EXPECT_EQ(error, path + ":" + c.expected);
  }
  Recording recording;
  std::string error;
  EXPECT_FALSE(platform::LoadRecording((dir.path() / "none.rec").string(), recording, error));
  // Only the beginning is checked, as the reason that follows is left open here. No line number is
  // expected, because nothing was read.
  EXPECT_EQ(error.find((dir.path() / "none.rec").string() + ": cannot read: "), 0u) << error;
}

// The walk a replay makes, one step at a time: what it hands out, as text, up to limit steps.
struct Walk {
  // Holds a final "..." when the limit was used up, so a cut walk is not taken for a finished one.
  std::vector<std::string> steps;
  platform::RecordingLength length;
};
// Returns as soon as the cursor reaches the end. A recording with exactly limit steps also gets
// the "...", because the loop stops before it asks the cursor again. The length counts only the
// steps taken, so it is that of the recording only when limit is large enough.
Walk WalkOf(const Recording& recording, size_t limit) {
  Walk walk;
  platform::RecordingCursor cursor(recording);
  bool first = true;
  for (size_t i = 0; i < limit; ++i) {
    switch (cursor.Settle()) {
      case platform::RecordingCursor::Next::End:
        return walk;
      case platform::RecordingCursor::Next::Input:
        walk.steps.push_back("input " + std::to_string(static_cast<int>(cursor.TakeInput().kind)));
        break;
      case platform::RecordingCursor::Next::Poll:
        walk.steps.push_back(cursor.TakePoll() ? "poll line" : "poll");
        ++walk.length.passes;
        break;
      case platform::RecordingCursor::Next::Tick: {
        const uint32_t step = cursor.TakeTick();
        walk.steps.push_back("tick " + std::to_string(step));
        // The first step only sets where the clock starts, so it adds no time. Ticks of +9 and +1
        // run for 1 ms, not 10.
        walk.length.milliseconds += first ? 0 : step;
        first = false;
        break;
      }
    }
  }
  walk.steps.push_back("...");
  return walk;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// load the test goes on with whatever the recording then holds, and the failure is still reported.
Recording Load(const TempDir& dir, const std::string& items) {
  const std::string path =
      Write(dir, "r.rec", "tanvek-recording 1\nforeground 1\n" + items + "end\n");
  Recording recording;
  std::string error;
  EXPECT_TRUE(platform::LoadRecording(path, recording, error)) << error;
  return recording;
}

// Runs of idle passes stay as their counts when read: the walk expands them, and a group of
// runs walks as the same runs written out one after the other.
TEST_F(RecordingTest, IdleRunsAreWalkedAsWrittenOutInFull) {
  TempDir dir;
  // A bare number N means N passes with one tick of +1, Nx5 has one tick of +5 in each pass, and
  // Nx- has none. R*A,B walks A and then B, R times over: 3*2,1x1/0/0 is two plain passes and one
  // of +1, +0, +0, three times in a row.
  const struct {
    const char* compact;
    const char* expanded;
  } cases[] = {
      {"idle 3\n", "idle 1 1 1\n"},
      {"idle 3*2,1x1/0/0\n", "idle 2 1x1/0/0 2 1x1/0/0 2 1x1/0/0\n"},
      {"idle 2*1x-,1x5 4\npoll\ndown 1 2\nidle 2*3\n",
       "idle 1x- 1x5 1x- 1x5 4\npoll\ndown 1 2\nidle 3 3\n"},
      {"tick +7\nidle 2*1x2/3,2x-,1\nup 3 4\n", "tick +7\nidle 1x2/3 2x- 1 1x2/3 2x- 1\nup 3 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compact);
    const Walk compact = WalkOf(Load(dir, c.compact), 1000);
    const Walk expanded = WalkOf(Load(dir, c.expanded), 1000);
    EXPECT_EQ(compact.steps, expanded.steps);
    // Two empty walks would also be equal, so this makes sure there was something to compare. The
    // shortest case, idle 3, has six steps.
    EXPECT_GT(compact.steps.size(), 3u);
  }
  // A few kilobytes that once expanded to a hundred million items stay a few hundred.
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "idle 100000*1,1,1,1\n";
  const Recording big = Load(dir, lines);
  // Allows five items for each line of four runs, at most 1000 in all, while the lines stand for
  // 80 million passes. Storing the passes one by one would break this bound.
  EXPECT_LE(big.items.size(), 200u * 5);
  EXPECT_EQ(big.Length().passes, 200u * 100000 * 4);
  // Takes six steps only; walking all the passes would mean 160 million. The seventh entry is the
  // mark for the used-up limit.
  const Walk start = WalkOf(big, 6);
  EXPECT_EQ(start.steps, (std::vector<std::string>{"poll", "tick 1", "poll", "tick 1", "poll",
                                                   "tick 1", "..."}));
}

// The length is known once loaded, without a walk, and is what the walk would count: every
// tick's step but the first (which only sets where the clock starts), and every poll.
TEST_F(RecordingTest, LengthIsKnownWhenLoadedAndIsWhatTheWalkCounts) {
  TempDir dir;
  // The sums follow the items. 4x2/3 is four passes of 5 ms, less the first step of 2, so 18 ms,
  // and the three passes without ticks add to the pass count alone. In the last case a round of
  // the group is 3 ms in 3 passes: 9 - 1 + 2 gives 10 ms, and 9 + 5 + 1 gives 15 passes.
  const struct {
    const char* items;
    uint64_t milliseconds;
    uint64_t passes;
  } cases[] = {
      {"", 0, 0},
      {"tick +4294967040\ntick +300\n", 300, 0},
      {"poll\ndown 1 2\ntick +9\nidle 10\n", 10, 11},
      {"idle 10\n", 9, 10},
      {"idle 4x2/3 3x-\n", 4 * 5 - 2, 7},
      {"idle 3*2,1x1/0/0 5x-\npoll\ntick +2\n", 3 * 3 - 1 + 2, 3 * 3 + 5 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const Recording recording = Load(dir, c.items);
    EXPECT_EQ(recording.Length().milliseconds, c.milliseconds);
    EXPECT_EQ(recording.Length().passes, c.passes);
    // The limit is far above the steps of any case here, so each walk reaches the end and its
    // counts can be compared with the stored length.
    const Walk walk = WalkOf(recording, 100000);
    EXPECT_EQ(walk.length.milliseconds, c.milliseconds);
    EXPECT_EQ(walk.length.passes, c.passes);
  }
}

// Counts beyond 64 bits, or beyond a year of passes or of milliseconds, cannot be a real run.
TEST_F(RecordingTest, ALengthBeyondAnySensibleBoundIsRefusedAsDamaged) {
  TempDir dir;
  const std::string passes = "passes of the loop by this line: it must be damaged";
  const std::string days = "days of virtual time by this line: it must be damaged";
  const struct {
    std::string items;
    std::string expected;  // after "PATH:"
  } cases[] = {
      {"idle 18446744073709551615x-\n", "3: the recording has more than 31622400000 " + passes},
      {"idle 100000*18446744073709551615,1\n",
       "3: the recording has more than 31622400000 " + passes},
      {"idle 1 31622400001x-\n", "3: the recording has more than 31622400000 " + passes},
      {"idle 9x4294967295\n", "3: the recording runs for more than 366 " + days},
      {"idle 100000*5000x4294967295/4294967295\n",
       "3: the recording runs for more than 366 " + days},
      {"tick +1\n" +
           [] {
             std::string ticks;
             for (int i = 0; i < 8; ++i) ticks += "tick +4294967295\n";
             return ticks;
           }(),
       "11: the recording runs for more than 366 " + days},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    const std::string path =
        Write(dir, "r.rec", "tanvek-recording 1\nforeground 1\n" + c.items + "end\n");
    Recording recording;
    std::string error;
    EXPECT_FALSE(platform::LoadRecording(path, recording, error));
    EXPECT_EQ(error, path + ":" + c.expected);
  }
  // Up to the bound itself is a recording.
  const Recording year = Load(dir, "idle 1 31622399999x-\n");
  EXPECT_EQ(year.Length().passes, platform::kMaxRecordingPasses);
}

// A recording is opened as pictures are: a FIFO, a device or a folder is refused at once, and
// so are a line or a file beyond its limit.
TEST_F(RecordingTest, OnlyARegularFileOfBoundedSizeIsRead) {
  TempDir dir;
  const std::string head = "tanvek-recording 1\nforeground 1\n";
  struct Case {
    std::string path;
    std::string expected;  // after "PATH"
  };
  // "# " and 4095 letters make 4097 bytes, one over the limit. The second file has no newline
  // after its long text, so the limit must also hold where no line end is found.
  std::vector<Case> cases = {
      {dir.path().string(), ": cannot read: not a regular file"},
      {Write(dir, "line.rec", head + "# " + std::string(4095, 'c') + "\nend\n"),
       ":3: line longer than 4096 bytes"},
      {Write(dir, "noline.rec", head + std::string(100000, 'c')),
       ":3: line longer than 4096 bytes"},
  };
  const std::string large = Write(dir, "large.rec", head);
  // Grows the file to one byte over the limit without the test having to write it all. The text at
  // its start is valid, so the size is what gets it refused.
  std::filesystem::resize_file(large, platform::kMaxRecordingBytes + 1);
  cases.push_back({large, ": too large: more than 16777216 bytes"});
#ifndef _WIN32
  const std::string fifo = (dir.path() / "fifo.rec").string();
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait without end.
  // /dev/zero is the opposite case: it opens at once, but reading it never reaches an end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({fifo, ": cannot read: not a regular file"});
  cases.push_back({"/dev/zero", ": cannot read: not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Recording recording;
    std::string error;
    EXPECT_FALSE(platform::LoadRecording(c.path, recording, error));
    EXPECT_EQ(error, c.path + c.expected);
  }
  // A line of 4096 bytes, and one more for a carriage return, is still a line.
  Recording recording;
  std::string error;
  EXPECT_TRUE(platform::LoadRecording(
      Write(dir, "edge.rec", head + "# " + std::string(4094, 'c') + "\r\nend\n"), recording, error))
      << error;
}

}  // namespace

namespace {

TEST(RecordingNames, AFolderGetsADateStampedNameNeverOneInUse) {
  // tm counts years from 1900 and months from 0, so these fields stand for 2026-01-05 09:07:03.
  // The one-digit values show that each part of the name is padded with zeros.
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 5;
  when.tm_hour = 9;
  when.tm_min = 7;
  when.tm_sec = 3;
  struct Case {
    std::string folder;
    std::set<std::string> taken;
    std::string name;
  };
  // A slash at the end of the folder is not doubled. When the plain name is taken, numbering
  // starts at -2 and goes up to the first free name, so with the plain one and -2 in use the
  // result is -3.
  const Case cases[] = {
      {"runs", {}, "runs/tanvek-2026-01-05-090703.tanvek"},
      {"runs/", {}, "runs/tanvek-2026-01-05-090703.tanvek"},
      {"runs", {"runs/tanvek-2026-01-05-090703.tanvek"}, "runs/tanvek-2026-01-05-090703-2.tanvek"},
      {"runs",
       {"runs/tanvek-2026-01-05-090703.tanvek", "runs/tanvek-2026-01-05-090703-2.tanvek"},
       "runs/tanvek-2026-01-05-090703-3.tanvek"},
  };
  // The names in use come from the set through the callback, so the test needs no folder on disk
  // and the outcome does not depend on what lies there.
  for (const Case& c : cases) {
    EXPECT_EQ(
        platform::DatedRecordingName(
            c.folder, when, [&](const std::string& name) { return c.taken.count(name) != 0; }),
        c.name);
  }
}

}  // namespace
