// Recordings: what a run takes from outside, written compactly, read back strictly and played
// again call for call.
#include "platform/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_driver.h"
#include "sandbox.h"
#include "test_support.h"

namespace {

using platform::HeadlessDriver;
using platform::HostEvent;
using platform::Recording;
using platform_test::CoreTest;
using platform_test::Event;
using platform_test::MakeWindow;
using platform_test::TempDir;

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
  for (bool stop = false; !stop;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) stop = true;
      seen.push_back("message " + std::to_string(msg.message) + " " + std::to_string(msg.wParam) +
                     " " + std::to_string(msg.lParam));
      TranslateMessage(&msg);
    }
    if (GetForegroundWindow() == window) {
      const DWORD tick = GetTickCount();
      seen.push_back("tick " + std::to_string(tick));
      if (tick % 5 == 0) {
        seen.push_back("tick " + std::to_string(GetTickCount()));
        seen.push_back("tick " + std::to_string(GetTickCount()));
      }
    }
  }
  return seen;
}

class RecordingTest : public CoreTest {};

TEST_F(RecordingTest, ReplayGivesTheRecordedRunCallForCall) {
  TempDir dir;
  const std::string path = (dir.path() / "run.rec").string();
  std::vector<std::string> recorded;
  {
    HeadlessDriver host(0xFFFFFF00u);  // across the 32-bit wrap
    host.Schedule(0xFFFFFF00u + 40, Event(HostEvent::Kind::StylusDown, 155, 165));
    host.Schedule(0xFFFFFF00u + 40, Event(HostEvent::Kind::StylusMove, 150, 160));
    host.Schedule(0xFFFFFF00u + 300, Event(HostEvent::Kind::StylusUp, 150, 160));
    host.Schedule(0xFFFFFF00u + 400, Event(HostEvent::Kind::FocusLost));
    host.Schedule(0xFFFFFF00u + 700, Event(HostEvent::Kind::FocusGained));
    host.Schedule(0xFFFFFF00u + 800, Event(HostEvent::Kind::KeyDown, 0, 0, VK_MENU));
    host.Schedule(0xFFFFFF00u + 801, Event(HostEvent::Kind::KeyDown, 0, 0, VK_RETURN));
    host.Schedule(0xFFFFFF00u + 1000, Event(HostEvent::Kind::Close));
    platform::RecordingDriver recorder(host);
    std::string error;
    ASSERT_TRUE(recorder.Open(path, error)) << error;
    platform::SetDriver(&recorder);
    recorded = Loop();
    platform::SetDriver(nullptr);
    ASSERT_TRUE(recorder.Close(error)) << error;
  }
  ASSERT_GT(recorded.size(), 500u);
  const std::string text = test_support::ReadFile(path);
  // Passes without input take a word each at most, not a line.
  EXPECT_LT(std::count(text.begin(), text.end(), '\n') * 10, static_cast<long>(recorded.size()))
      << text;
  EXPECT_NE(text.find("down 155 165\nmove 150 160\n"), std::string::npos) << text;
  EXPECT_NE(text.find("focus-lost\n"), std::string::npos) << text;
  // Passes that alternate between shapes (three ticks every fifth) are written as a group.
  EXPECT_NE(text.find("*4,1x1/0/0"), std::string::npos) << text;

  platform::ResetCore();
  Recording recording;
  std::string error;
  ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
  HeadlessDriver host(12345);  // its own clock and inputs play no part
  host.Schedule(12345 + 10, Event(HostEvent::Kind::KeyDown, 0, 0, 'Z'));
  platform::ReplayDriver replay(std::move(recording), host, false);
  platform::SetDriver(&replay);
  const std::vector<std::string> replayed = Loop();
  platform::SetDriver(nullptr);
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
    EXPECT_NE(std::find(seen.begin(), seen.end(), "message 18 0 0"), seen.end());  // WM_QUIT
    EXPECT_EQ(replay.Divergence(), c.divergence);
  }
}

// Closing the window of a replay paced in the window (the player, or a signal) ends the replay
// wherever the close falls: the passes the game makes on its way out follow no recording, and
// that is not a divergence. The close comes at each phase of the loop's five-tick shape.
TEST_F(RecordingTest, ACloseFromOutsideEndsAPacedReplayWithoutDiverging) {
  TempDir dir;
  const std::string path = (dir.path() / "run.rec").string();
  std::vector<std::string> recorded;
  {
    HeadlessDriver host(1000);
    host.Schedule(1000 + 40, Event(HostEvent::Kind::StylusDown, 155, 165));
    host.Schedule(1000 + 300, Event(HostEvent::Kind::StylusUp, 150, 160));
    host.Schedule(1000 + 2000, Event(HostEvent::Kind::Close));
    platform::RecordingDriver recorder(host);
    std::string error;
    ASSERT_TRUE(recorder.Open(path, error)) << error;
    platform::SetDriver(&recorder);
    recorded = Loop();
    platform::SetDriver(nullptr);
    ASSERT_TRUE(recorder.Close(error)) << error;
  }
  for (const uint32_t closeAt : {100u, 101u, 102u, 103u, 104u, 557u}) {
    SCOPED_TRACE(closeAt);
    platform::ResetCore();
    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
    HeadlessDriver player(0);  // the window's own clock and input: only its close counts
    player.Schedule(closeAt, Event(HostEvent::Kind::Close));
    platform::ReplayDriver replay(std::move(recording), player, true);
    platform::SetDriver(&replay);
    const std::vector<std::string> seen = Loop();  // ends: the window is closed
    platform::SetDriver(nullptr);
    EXPECT_EQ(replay.Divergence(), "");
    EXPECT_LT(seen.size(), recorded.size()) << "the replay did not end at the close";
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
      HeadlessDriver host;
      platform::RecordingDriver recorder(host);
      std::string error;
      ASSERT_TRUE(recorder.Open(path, error)) << error;
      platform::SetDriver(&recorder);
      platform::FeedInput(platform::HostInput{.kind = platform::HostInput::Kind::Close,
                                              .signalName = c.signalName});
      platform::SetDriver(nullptr);
      ASSERT_TRUE(recorder.Close(error)) << error;
    }
    const std::string text = test_support::ReadFile(path);
    EXPECT_NE(text.find(std::string("\n") + c.line + "\nend\n"), std::string::npos) << text;

    Recording recording;
    std::string error;
    ASSERT_TRUE(platform::LoadRecording(path, recording, error)) << error;
    ASSERT_EQ(recording.items.size(), 1u);
    EXPECT_EQ(recording.items[0].input.kind, platform::HostInput::Kind::Close);
    EXPECT_EQ(recording.items[0].input.signalName, c.signalName);
  }
}

TEST_F(RecordingTest, BadRecordingsAreRefusedWithFileLineAndCause) {
  TempDir dir;
  const std::string head = "tanvek-recording 1\nforeground 1\n";
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // after "PATH:"
  };
  const Case cases[] = {
      {"empty", "", " empty, not a recording"},
      {"another version", "tanvek-recording 2\nend\n",
       "1: a recording of another version ('tanvek-recording 2'; this game reads "
       "tanvek-recording 1)"},
      {"not a recording", "10 down 1 2\n",
       "1: not a recording (the first line is not 'tanvek-recording 1')"},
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
       "3: unknown item 'poll\\x1B[2J': poll\\x1B[2J"},
      {"close with a word", head + "close now\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close now"},
      {"close signal without a name", head + "close signal\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close signal"},
      {"close signal in small letters", head + "close signal sighup\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close signal sighup"},
      {"close signal SIG alone", head + "close signal SIG\nend\n",
       "3: close takes only 'signal' and a signal's name, SIG and capitals: close signal SIG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(dir, "bad.rec", c.text);
    Recording recording;
    std::string error;
    EXPECT_FALSE(platform::LoadRecording(path, recording, error));
    EXPECT_EQ(error, path + ":" + c.expected);
  }
  Recording recording;
  std::string error;
  EXPECT_FALSE(platform::LoadRecording((dir.path() / "none.rec").string(), recording, error));
  EXPECT_EQ(error.find((dir.path() / "none.rec").string() + ": cannot read: "), 0u) << error;
}

}  // namespace
