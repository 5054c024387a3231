// End-to-end runs of the real tanvek executable in the headless driver: a scripted game from the
// menu through a flight, a crash and its explosion back to the menu and out through "Quit",
// checked by its log, its exit code and screenshots, and replayed for identical frames.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "png_reader.h"
#include "sandbox.h"
#ifdef _WIN32
#include "../windows/run_in.h"
#endif

namespace {

namespace fs = std::filesystem;

using test_support::kNormalLog;
using test_support::kNormalStart;
using test_support::ReadFile;

// RGB565 colours as the screenshots show them, each component widened by bit replication.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
constexpr Rgb kSky{99, 101, 255};    // 0x633F
constexpr Rgb kGrey{132, 130, 132};  // 0x8410

// The scripted game. Ticks are milliseconds of the virtual clock; the clock moves on 1 ms per
// pass of the main loop, and the game steps at most every 7 ms.
constexpr const char* kScript =
    "# start-up: the menu over an empty cave\n"
    "50    screenshot menu.png\n"
    "100   down 155 165    # New Game, the stylus held: climb\n"
    "250   screenshot climbing.png\n"
    "300   up 155 165      # let go: sink to the floor\n"
    "1060  screenshot explosion.png\n"
    "2500  screenshot over.png\n"
    "2600  down 85 165     # Quit\n"
    "2620  up 85 165\n";

// Runs exe with args in dir (its working folder, where log.txt lands) with a private runtime
// folder; standard error goes to dir/stderr.txt. The exit code, or -1 if it did not exit.
#ifdef _WIN32
using windows_test::RunIn;
#else
int RunIn(const fs::path& dir, const std::string& exe, const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child == 0) {
    fs::create_directory(dir / "run");
    std::error_code ignored;
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace, ignored);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    if (freopen("stderr.txt", "w", stderr) == nullptr) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// A landscape screenshot: 320 wide, 240 tall. Native (x, y) shows at column y, row 239 - x.
class Screenshot {
 public:
  explicit Screenshot(const fs::path& path) {
    test_support::ReadPng(path.string(), width_, height_, rgb_);
  }
  bool Loaded() const { return width_ == 320 && height_ == 240; }
  Rgb Native(int x, int y) const {
    const size_t at = (static_cast<size_t>(239 - x) * 320 + static_cast<size_t>(y)) * 3;
    return {rgb_[at], rgb_[at + 1], rgb_[at + 2]};
  }
  // Pixels other than the sky in the native rectangle x1..x2, y1..y2.
  int NotSky(int x1, int y1, int x2, int y2) const {
    int count = 0;
    for (int x = x1; x <= x2; ++x)
      for (int y = y1; y <= y2; ++y) count += Native(x, y) == kSky ? 0 : 1;
    return count;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> rgb_;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.ok()); }

  // One scripted run of the built executable (its pictures lie beside it) in a folder of its own.
  fs::path PlayScript(const std::string& name, int& exitCode) {
    const fs::path dir = root() / name;
    fs::create_directory(dir);
    std::ofstream(dir / "script.txt") << kScript;
    exitCode = RunIn(dir, TANVEK_EXE,
                     {"--headless", "--script", "script.txt", "--screenshot", "last.png"});
    return dir;
  }

  const fs::path& root() const { return sandbox_.root(); }

  test_support::Sandbox sandbox_{"tanvek-e2e"};
};

TEST_F(EndToEnd, ScriptedGameFromMenuToQuit) {
  int exitCode = -1;
  const fs::path dir = PlayScript("first", exitCode);
  EXPECT_EQ(exitCode, 0) << ReadFile(dir / "stderr.txt");
  EXPECT_EQ(ReadFile(dir / "log.txt"), kNormalLog);
  EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");

  // Start-up: the two grey buttons, sky, and nowhere a helicopter.
  const Screenshot menu(dir / "menu.png");
  ASSERT_TRUE(menu.Loaded());
  EXPECT_EQ(menu.Native(120, 60), kSky);
  EXPECT_EQ(menu.Native(85, 112), kGrey);   // "Quit" box
  EXPECT_EQ(menu.Native(155, 112), kGrey);  // "New Game" box
  EXPECT_NE(menu.Native(0, 0), kSky);       // floor rock
  EXPECT_NE(menu.Native(239, 0), kSky);     // ceiling rock
  EXPECT_EQ(menu.NotSky(45, 0, 195, 60), 0);

  // Flying: the helicopter near the left edge, no menu.
  const Screenshot climbing(dir / "climbing.png");
  ASSERT_TRUE(climbing.Loaded());
  EXPECT_EQ(climbing.Native(85, 112), kSky);
  EXPECT_EQ(climbing.Native(155, 112), kSky);
  EXPECT_GT(climbing.NotSky(45, 0, 195, 60), 200);

  // Crashed into the floor: the explosion plays under the menu.
  const Screenshot explosion(dir / "explosion.png");
  ASSERT_TRUE(explosion.Loaded());
  EXPECT_EQ(explosion.Native(85, 112), kGrey);
  EXPECT_GT(explosion.NotSky(50, 0, 75, 49), 0);

  // Long after: the explosion has ended and its place is empty; the scene stays frozen.
  const Screenshot over(dir / "over.png");
  ASSERT_TRUE(over.Loaded());
  EXPECT_EQ(over.Native(85, 112), kGrey);
  EXPECT_EQ(over.NotSky(50, 0, 180, 60), 0);
  EXPECT_EQ(ReadFile(dir / "last.png"), ReadFile(dir / "over.png"));
}

TEST_F(EndToEnd, SameScriptSameFrames) {
  int firstExit = -1;
  int secondExit = -1;
  const fs::path first = PlayScript("first", firstExit);
  const fs::path second = PlayScript("second", secondExit);
  EXPECT_EQ(firstExit, 0);
  EXPECT_EQ(secondExit, 0);
  for (const char* shot : {"menu.png", "climbing.png", "explosion.png", "over.png", "last.png"}) {
    SCOPED_TRACE(shot);
    const std::string a = ReadFile(first / shot);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadFile(second / shot));
  }
}

// A recording that cannot be played is refused before any window or log: one line naming the
// file, the line and the fault, and exit code 2. Without a display the refusal still comes
// first, so it is the recording's message that the player sees, not the display's.
TEST_F(EndToEnd, BadRecordingIsRefusedBeforeAnythingIsShown) {
  const fs::path dir = root() / "replay";
  fs::create_directory(dir);
  std::ofstream(dir / "cut.rec") << "tanvek-recording 1\nforeground 1\nidle 40\n";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(RunIn(dir, TANVEK_EXE, {"--replay", "cut.rec"}), 2);
  EXPECT_EQ(ReadFile(dir / "stderr.txt"), "tanvek: cut.rec:3: cut short (no end line)\n");
  EXPECT_FALSE(fs::exists(dir / "log.txt"));
}

// A replay of a recording headless gives the frames the recorded run gave, and its log.
TEST_F(EndToEnd, RecordedRunReplaysToTheSameFrames) {
  const fs::path dir = root() / "record";
  fs::create_directory(dir);
  std::ofstream(dir / "script.txt") << kScript;
  ASSERT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--script", "script.txt", "--record", "run.rec", "--frame-hashes",
                   "recorded.txt"}),
            0);
  const std::string recordedLog = ReadFile(dir / "log.txt");
  ASSERT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--replay", "run.rec", "--frame-hashes", "replayed.txt"}),
            0)
      << ReadFile(dir / "stderr.txt");
  const std::string recorded = ReadFile(dir / "recorded.txt");
  EXPECT_GT(std::count(recorded.begin(), recorded.end(), '\n'), 2000);
  EXPECT_EQ(ReadFile(dir / "replayed.txt"), recorded);
  EXPECT_EQ(ReadFile(dir / "log.txt"), recordedLog);
  EXPECT_EQ(recordedLog, kNormalLog);
}

TEST_F(EndToEnd, MissingPictureEndsCleanly) {
  // A copy of the executable with three of its four pictures beside it.
  const fs::path dir = root() / "program";
  fs::create_directory(dir);
  const fs::path exe = fs::path(TANVEK_EXE);
  fs::copy_file(exe, dir / exe.filename());
  for (const char* picture : {"heli.bmp", "grass.bmp", "explosion.bmp"}) {
    fs::copy_file(exe.parent_path() / picture, dir / picture);
  }
  std::ofstream(dir / "script.txt") << "100 down 155 165\n";
  const int exitCode =
      RunIn(dir, (dir / exe.filename()).string(), {"--headless", "--script", "script.txt"});
  EXPECT_EQ(exitCode, 1);
  const std::string report = "Cannot load font.bmp: not found\n";
  EXPECT_EQ(ReadFile(dir / "log.txt"), kNormalStart + report);
  EXPECT_EQ(ReadFile(dir / "stderr.txt"), report);
}

}  // namespace
