// The process entry, run as a real program in front of a stand-in WinMain.

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform_fixture.h"
#include "png_reader.h"

namespace {

using platform_test::BuildDir;
using platform_test::Child;
using platform_test::TempDir;

// Runs the built main_probe as a child process with different options and inputs, then checks its
// exit code, stdout and stderr. WinMain's own 7 means the run went through, 2 means the options or
// input were refused, and 1 means no window could be opened. Since WinMain prints as its first
// act, an empty stdout shows that it was never entered.
std::string MainProbe() { return (BuildDir() / "main_probe").string(); }

TEST(Main, HelpAndBadOptions) {
  {
    Child run({MainProbe(), "--help"});
    EXPECT_EQ(run.Wait(), 0);
    // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
    // the usage text may change freely.
    EXPECT_EQ(run.Stdout().rfind("usage: tanvek", 0), 0u) << run.Stdout();
    EXPECT_NE(run.Stdout().find("\n  --version "), std::string::npos) << run.Stdout();
  }
  {
    // The name, the version and the target, and WinMain never runs.
    Child run({MainProbe(), "--version"});
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(run.Stdout(), std::string(TANVEK_VERSION_LINE) + "\n");
    EXPECT_EQ(run.Stderr(), "");
  }
  {
    Child run({MainProbe(), "--version=1"});
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_EQ(run.Stderr().rfind("tanvek: option --version takes no value\n", 0), 0u)
        << run.Stderr();
  }
  {
    // The valid option comes first, so the error has to name the second one, not simply whatever
    // follows the program name.
    Child run({MainProbe(), "--headless", "--bogus"});
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_EQ(run.Stderr().rfind("tanvek: unknown option '--bogus'\nusage: tanvek", 0), 0u)
        << run.Stderr();
    EXPECT_EQ(run.Stdout(), "") << "WinMain never ran";
  }
}

TEST(Main, BadScriptsStopBeforeWinMain) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing.txt").string();
  const std::string bad = (dir.path() / "bad.txt").string();
  std::ofstream(bad) << "0 down 1 1\n5 fly\n";
  const struct {
    std::string script;
    std::string error;
  } cases[] = {{missing, "tanvek: " + missing + ": cannot read"},
               {bad, "tanvek: " + bad + ":2: unknown command 'fly'"}};
  for (const auto& c : cases) {
    Child run({MainProbe(), "--headless", "--script", c.script});
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_EQ(run.Stderr().rfind(c.error, 0), 0u) << run.Stderr();
    EXPECT_EQ(run.Stdout(), "");
  }
}

TEST(Main, HeadlessRunPlaysTheScriptAndWritesTheScreenshot) {
  TempDir dir;
  const std::string script = (dir.path() / "play.txt").string();
  const std::string shot = (dir.path() / "shot.png").string();
  // The press is released at 160 but the dot stays, because the probe keeps the last position. The
  // close at 450 leaves time for frames after the press.
  std::ofstream(script) << "150 down 30 300\n160 up 30 300\n250 key A\n450 close\n";
  Child run({MainProbe(), "--headless", "--script", script, "--screenshot", shot, "--",
             "caf\xC3\xA9", "x"});
  EXPECT_EQ(run.Wait(), 7) << run.Stderr();
  // The arguments after "--" arrive joined by one space, with the UTF-8 intact after its trip
  // through WCHAR. The release prints nothing, key A is code 65, and the loop ends one tick after
  // the close at 450.
  EXPECT_EQ(run.Stdout(),
            "instance set\nprevious null\ncommand line 'caf\xC3\xA9 x'\nshow 5\n"
            "down 30 300 at 150\nkey 65\nticks 451\n");
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(test_support::ReadPng(shot, width, height, rgb)) << run.Stderr();
  ASSERT_EQ(width, 320);
  // Row 209, column 300 is pixel 209 * 320 + 300 = 67180, so its red byte is at 201540.
  ASSERT_EQ(height, 240);
  // Native (30, 300) is landscape (300, 239 - 30).
  const uint8_t* dot = &rgb[((239 - 30) * 320 + 300) * 3];
  // The sum reaches 765 only when all three channels are 255, that is, pure white.
  EXPECT_EQ(dot[0] + dot[1] + dot[2], 3 * 255);
  // The first pixel is native (239, 0), well away from the dot, so it shows the background: full
  // blue and no red.
  EXPECT_EQ(rgb[2], 255) << "blue background";
  EXPECT_EQ(rgb[0], 0);
}

// Scripts and recordings come from a regular file or, for "-", from standard input; one that
// lasts longer than --max-duration is refused before WinMain with one line naming it. (Through
// a POSIX shell's pipes: not on Windows.)
#ifndef _WIN32
TEST(Main, InputsFromStandardInputAndTheirLongestRun) {
  TempDir dir;
  const std::string rec = (dir.path() / "long.rec").string();
  // The idle stretch of 70000 ms makes this a 70 s recording, just over the limit of 69 used
  // below.
  std::ofstream(rec) << "tanvek-recording 1\nforeground 1\ntick +5\nidle 70000\nend\n";
  const std::string probe = MainProbe();
  // In the shell cases the first argument after the command text becomes $0, the probe, and the
  // next one $1, the recording. A pipeline exits with the status of its last command, so the
  // probe's own code comes through. The last case is not refused: it only warns about the late
  // event and runs to the time limit.
  const struct {
    std::vector<std::string> argv;
    int exitCode;
    std::string stderrStart;
    std::string stdoutHas;
  } cases[] = {
      {{"/bin/sh", "-c", "printf '150 down 30 300\\n300 close\\n' | \"$0\" --headless --script -",
        probe},
       7,
       "",
       "down 30 300 at 150\n"},
      {{probe, "--headless", "--script", "/dev/null", "--max-duration", "599"},
       2,
       "tanvek: /dev/null: cannot read: not a regular file\n",
       ""},
      {{"/bin/sh", "-c", "echo 30000 close | \"$0\" --headless --script - --max-duration 29",
        probe},
       2,
       "tanvek: standard input: a run of up to 30 s of virtual time, longer than --max-duration 29 "
       "allows\n",
       ""},
      {{probe, "--headless", "--max-duration", "69", "--replay", rec},
       2,
       "tanvek: " + rec +
           ": a recording of 70 s of virtual time, longer than --max-duration 69 allows\n",
       ""},
      {{"/bin/sh", "-c", "cat \"$1\" | \"$0\" --headless --replay - --max-duration 69", probe, rec},
       2,
       "tanvek: standard input: a recording of 70 s of virtual time, longer than --max-duration "
       "69 allows\n",
       ""},
      {{"/bin/sh", "-c", "echo 700000 close | \"$0\" --headless --script -", probe},
       7,
       "tanvek: standard input:1: tick 700000 is past the time limit of a headless run (600000 "
       "ms): this event and those after it never happen\n",
       "ticks 600001\n"},
  };
  for (const auto& c : cases) {
    // For shell cases argv[2] is the command text, which tells them apart; each case needs at
    // least three arguments.
    SCOPED_TRACE(c.argv[2]);
    Child run(c.argv);
    EXPECT_EQ(run.Wait(), c.exitCode) << run.Stderr();
    EXPECT_EQ(run.Stderr().rfind(c.stderrStart, 0), 0u) << run.Stderr();
    // An empty prefix matches any text, so a case that expects no message needs this exact
    // comparison.
    if (c.stderrStart.empty()) {
      EXPECT_EQ(run.Stderr(), "");
    }
    EXPECT_NE(run.Stdout().find(c.stdoutHas), std::string::npos) << run.Stdout();
    // An empty stdoutHas is likewise found in any output, so refused runs get their real stdout
    // check here.
    if (c.exitCode == 2) {
      EXPECT_EQ(run.Stdout(), "") << "WinMain never ran";
    }
  }
}
#endif

// With no script there is no close event, so the run ends just after the limit of 600000 ms of
// virtual time.
TEST(Main, HeadlessRunWithoutCloseEndsAtTheTimeLimit) {
  Child run({MainProbe(), "--headless"});
  EXPECT_EQ(run.Wait(), 7) << run.Stderr();
  EXPECT_NE(run.Stdout().find("command line ''\n"), std::string::npos);
  EXPECT_NE(run.Stdout().find("ticks 600001\n"), std::string::npos) << run.Stdout();
}

TEST(Main, WindowedRunWithoutADisplaySuggestsHeadless) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Naming the x11 driver keeps SDL from choosing another one that could work without a display.
  // All three settings must be made before the child starts, as it inherits them.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Child run({MainProbe()});
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Stderr().rfind("tanvek: ", 0), 0u) << run.Stderr();
  // The message must offer the option that works without a display.
  EXPECT_NE(run.Stderr().find("--headless"), std::string::npos) << run.Stderr();
  EXPECT_EQ(run.Stdout(), "");
}

}  // namespace
