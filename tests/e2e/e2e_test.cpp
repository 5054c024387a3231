// End-to-end runs of the real tanvek executable in the headless driver: a scripted game from the
// menu through a flight, a crash and its explosion back to the menu and out through "Quit",
// checked by its log, its exit code and screenshots, and replayed for identical frames.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/stat.h>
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
#include "private_tmpfs.h"
#include "sandbox.h"
#ifndef _WIN32
#include "child_process.h"
#endif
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

// A pad plays as the stylus does at the menu's buttons: the same frames and log as the same run
// by stylus, and its recording (pad lines and all) replays to them.
TEST_F(EndToEnd, APadPlaysAsTheStylusAndItsRecordingReplays) {
  constexpr const char* kPadScript =
      "100  pad-down a              # New Game, held: climb\n"
      "300  pad-up a                # sink\n"
      "400  pad-down start          # in flight Start climbs too\n"
      "450  pad-trigger rt 30000 1  # a second pad joins the one hold\n"
      "500  pad-up start\n"
      "520  pad-trigger rt 100 1    # let go: down to the floor\n"
      "3000 pad-down b              # no mapping: nothing\n"
      "3100 pad-down start          # New Game again\n"
      "3120 pad-up start\n"
      "3130 pad-up b\n"
      "6000 pad-down back 2         # Quit\n"
      "6020 pad-up back 2\n";
  constexpr const char* kStylusScript =
      "100  down 155 165\n"
      "300  up 155 165\n"
      "400  down 155 165\n"
      "520  up 155 165\n"
      "3100 down 155 165\n"
      "3120 up 155 165\n"
      "6000 down 85 165\n"
      "6020 up 85 165\n";
  const fs::path dir = root() / "pad";
  fs::create_directory(dir);
  std::ofstream(dir / "pad.txt") << kPadScript;
  std::ofstream(dir / "stylus.txt") << kStylusScript;
  ASSERT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--script", "stylus.txt", "--frame-hashes", "stylus-frames.txt"}),
            0);
  const std::string stylusLog = ReadFile(dir / "log.txt");
  ASSERT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--script", "pad.txt", "--record", "run.rec", "--frame-hashes",
                   "recorded.txt"}),
            0)
      << ReadFile(dir / "stderr.txt");
  const std::string recordedLog = ReadFile(dir / "log.txt");
  ASSERT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--replay", "run.rec", "--frame-hashes", "replayed.txt"}),
            0)
      << ReadFile(dir / "stderr.txt");
  const std::string recorded = ReadFile(dir / "recorded.txt");
  // Two games and their explosions, and the menu after each: well past the first crash.
  EXPECT_GT(std::count(recorded.begin(), recorded.end(), '\n'), 5000);
  EXPECT_EQ(recorded, ReadFile(dir / "stylus-frames.txt"));
  EXPECT_EQ(ReadFile(dir / "replayed.txt"), recorded);
  EXPECT_EQ(recordedLog, stylusLog);
  EXPECT_EQ(ReadFile(dir / "log.txt"), recordedLog);
  const std::string recording = ReadFile(dir / "run.rec");
  EXPECT_EQ(recording.rfind("tanvek-recording 2\n", 0), 0u);
  for (const char* line :
       {"\npad-down a 0\n", "\npad-trigger rt 30000 1\n", "\npad-down back 2\n"}) {
    EXPECT_NE(recording.find(line), std::string::npos) << line;
  }
}

// The three outputs, each written by the same short run (the menu, then "Quit").
constexpr const char* kQuitScript = "100 down 85 165\n120 up 85 165\n";
const char* const kOutputs[] = {"--screenshot", "--record", "--frame-hashes"};

std::vector<std::string> QuitRun(const char* option, const std::string& target) {
  return {"--headless", "--script", "script.txt", option, target};
}

// An output that cannot be made stops the game before it starts: one line naming the file and
// the cause, exit code 2, and no log, since the game never ran.
TEST_F(EndToEnd, AnOutputThatCannotBeMadeStopsTheRunBeforeItStarts) {
  struct Case {
    const char* what;
    const char* target;
    const char* cause;
  };
  const Case cases[] = {
      {"a missing folder", "no/such/out", "no such folder"},
      {"a folder at the name", "taken", "it is a folder"},
  };
  for (const char* option : kOutputs) {
    for (const Case& c : cases) {
      // A recording into a folder is a new date-stamped file in it.
      if (std::string(option) == "--record" && std::string(c.target) == "taken") continue;
      SCOPED_TRACE(std::string(option) + ", " + c.what);
      const fs::path dir = root() / "cannot";
      fs::remove_all(dir);
      fs::create_directories(dir / "taken");
      std::ofstream(dir / "script.txt") << kQuitScript;
      EXPECT_EQ(RunIn(dir, TANVEK_EXE, QuitRun(option, c.target)), 2);
      EXPECT_EQ(ReadFile(dir / "stderr.txt"),
                std::string("tanvek: ") + c.target + ": cannot create: " + c.cause + "\n");
      EXPECT_FALSE(fs::exists(dir / "log.txt")) << "the game did not start";
    }
  }
}

// A screenshot that a headless script asks for is an output as --screenshot is: one that cannot
// be written is named, the run plays on to its end, and it exits 1.
TEST_F(EndToEnd, AScriptScreenshotThatCannotBeWrittenFailsTheRun) {
  const fs::path dir = root() / "script-shot";
  fs::create_directories(dir / "taken");
  std::ofstream(dir / "script.txt") << "100 screenshot no/such/shot.png\n"
                                       "200 screenshot taken\n"
                                       "300 screenshot fine.png\n"
                                       "400 close\n";
  EXPECT_EQ(RunIn(dir, TANVEK_EXE, {"--headless", "--script", "script.txt"}), 1);
  EXPECT_EQ(ReadFile(dir / "stderr.txt"),
            "tanvek: no/such/shot.png: cannot create: no such folder\n"
            "tanvek: taken: cannot create: it is a folder\n");
  EXPECT_TRUE(fs::exists(dir / "fine.png"));
  const std::string log = ReadFile(dir / "log.txt");
  EXPECT_EQ(log.substr(log.size() - 17), "Main loop stopped");
}

#ifndef _WIN32

// In the calling process: runs the game in dir, standard output to out, standard error to
// dir/stderr.txt, never returning. A game that hangs is ended by the alarm after two minutes.
[[noreturn]] void ExecGame(const fs::path& dir, const std::vector<std::string>& args,
                           const fs::path& out) {
  std::error_code ignored;
  fs::create_directory(dir / "run", ignored);
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace, ignored);
  if (chdir(dir.c_str()) != 0) _exit(126);
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  if (freopen("stderr.txt", "w", stderr) == nullptr) _exit(126);
  if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
  std::vector<char*> argv{const_cast<char*>(TANVEK_EXE)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  alarm(120);
  execv(TANVEK_EXE, argv.data());
  _exit(127);
}

int RunGame(const fs::path& dir, const std::vector<std::string>& args, const fs::path& out) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) ExecGame(dir, args, out);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh folder for one run, with the script.
fs::path RunFolder(const fs::path& root, const std::string& name) {
  const fs::path dir = root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script.txt") << kQuitScript;
  return dir;
}

// The names in a folder.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder the game may not write (for root, a read-only file system): exit code 2 before the
// run; a full disk: exit code 1 at the end, the old file kept and no temporary file left.
TEST_F(EndToEnd, AnOutputThatCannotBeWrittenFailsTheRun) {
  for (const char* option : kOutputs) {
    SCOPED_TRACE(option);
    const fs::path dir = RunFolder(root(), "locked");
    fs::create_directory(dir / "locked");
    int exitCode = -1;
    std::string cause;
    if (geteuid() == 0) {
      cause = "Read-only file system";
      exitCode = test_support::WithPrivateTmpfs(dir / "locked", "ro", [&]() -> int {
        ExecGame(dir, QuitRun(option, "locked/out"), dir / "stdout.txt");
      });
    } else {
      cause = "Permission denied";
      fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
      exitCode = RunGame(dir, QuitRun(option, "locked/out"), dir / "stdout.txt");
      fs::permissions(dir / "locked", fs::perms::owner_all);
    }
    if (exitCode == test_support::kNoPrivateTmpfs) {
      GTEST_SKIP() << "running as root, and no tmpfs can be mounted in a private namespace";
    }
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(ReadFile(dir / "stderr.txt"), "tanvek: locked/out: cannot create: " + cause + "\n");
    EXPECT_FALSE(fs::exists(dir / "log.txt"));

    const fs::path full = RunFolder(root(), "full");
    fs::create_directory(full / "small");
    const int fullExit = test_support::WithPrivateTmpfs(full / "small", "size=64k", [&]() -> int {
      std::ofstream(full / "small" / "out") << "old\n";
      std::ofstream(full / "small" / "filler") << std::string(256 * 1024, 'x');
      ExecGame(full, QuitRun(option, "small/out"), full / "stdout.txt");
    });
    if (fullExit == test_support::kNoPrivateTmpfs) continue;  // needs root, as above
    EXPECT_EQ(fullExit, 1);
    EXPECT_EQ(ReadFile(full / "stderr.txt"),
              "tanvek: small/out: cannot write: No space left on device\n");
    EXPECT_EQ(ReadFile(full / "log.txt"), kNormalLog) << "the game ran to its end";
  }
}

// Standard output as "-": the same bytes as the file; on a full stream, exit code 1 and a line.
TEST_F(EndToEnd, AnOutputOnStandardOutput) {
  for (const char* option : kOutputs) {
    SCOPED_TRACE(option);
    const fs::path dir = RunFolder(root(), "stdout");
    ASSERT_EQ(RunGame(dir, QuitRun(option, "file"), dir / "stdout.txt"), 0);
    EXPECT_EQ(RunGame(dir, QuitRun(option, "-"), dir / "stdout.txt"), 0)
        << ReadFile(dir / "stderr.txt");
    const std::string file = ReadFile(dir / "file");
    EXPECT_GT(file.size(), 20u);
    EXPECT_TRUE(ReadFile(dir / "stdout.txt") == file);

    EXPECT_EQ(RunGame(dir, QuitRun(option, "-"), "/dev/full"), 1);
    const std::string error = ReadFile(dir / "stderr.txt");
    EXPECT_EQ(error.rfind("tanvek: standard output: cannot write: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
}

// A link planted at the name is replaced, and the file it pointed at left alone; a FIFO that
// nobody reads neither hangs the game nor stays.
TEST_F(EndToEnd, ALinkOrFifoAtTheNameIsReplaced) {
  for (const char* option : kOutputs) {
    SCOPED_TRACE(option);
    const fs::path dir = RunFolder(root(), "planted");
    std::ofstream(root() / "victim") << "someone else's file\n";
    fs::create_symlink(root() / "victim", dir / "link");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* target : {"link", "fifo"}) {
      EXPECT_EQ(RunGame(dir, QuitRun(option, target), dir / "stdout.txt"), 0)
          << target << ": " << ReadFile(dir / "stderr.txt");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / target))) << target;
      EXPECT_GT(fs::file_size(dir / target), 20u) << target;
    }
    EXPECT_EQ(ReadFile(root() / "victim"), "someone else's file\n");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo", "link", "log.txt", "run", "script.txt",
                                                    "stderr.txt", "stdout.txt"}));
  }
}

#endif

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

#ifndef _WIN32
// A headless run and a headless replay started while the game's window is open (an instance
// holds its place, as the window does): neither is an instance of the game, so each plays in
// full beside the window, which neither of them takes the place of or brings to the front.
TEST_F(EndToEnd, HeadlessRunsBesideARunningWindow) {
  const fs::path dir = root() / "beside";
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  // The runtime folder RunIn gives the game (the sandbox puts the old one back).
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  test_support::Child window({INSTANCE_PROBE, "hold"});
  std::string line;
  ASSERT_TRUE(window.ReadLine(line));
  ASSERT_EQ(line, "created");

  std::ofstream(dir / "script.txt") << kScript;
  EXPECT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--script", "script.txt", "--record", "run.rec", "--frame-hashes",
                   "recorded.txt"}),
            0);
  EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
  EXPECT_EQ(ReadFile(dir / "log.txt"), kNormalLog);
  EXPECT_TRUE(Screenshot(dir / "over.png").Loaded()) << "the script did not play to its end";

  EXPECT_EQ(RunIn(dir, TANVEK_EXE,
                  {"--headless", "--replay", "run.rec", "--frame-hashes", "replayed.txt"}),
            0);
  EXPECT_EQ(ReadFile(dir / "stderr.txt"), "");
  EXPECT_EQ(ReadFile(dir / "log.txt"), kNormalLog);
  const std::string recorded = ReadFile(dir / "recorded.txt");
  EXPECT_GT(std::count(recorded.begin(), recorded.end(), '\n'), 2000);
  EXPECT_EQ(ReadFile(dir / "replayed.txt"), recorded);

  // A raise is answered only once the window has been told, so by now it would show.
  window.CloseStdin();
  EXPECT_EQ(window.Wait(), 0);
  EXPECT_EQ(window.Stdout(), "created\n") << "the window was raised";
}
#endif

}  // namespace
