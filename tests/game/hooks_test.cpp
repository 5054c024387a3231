// The handlers and the entry point, on the real platform core with the headless driver: start-up
// and its picture checks, frames, stylus and keys.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "bmp_writer.h"
#include "game_fixture.h"
#include "gfx/bitmap_file.h"
#include "platform/frames.h"
#include "platform/gx.h"

namespace game_test {
namespace {

// What a test plants in a picture's place, where the host has it; false where it has not.
#ifdef _WIN32
// No FIFOs, links to devices, or modes that keep the owner out on Windows; a start there cannot
// wait on a file, so it needs no alarm.
bool MakeFifo(const fs::path&) { return false; }
bool LinkToDevice(const fs::path&) { return false; }
bool MakeUnreadable(const fs::path&) { return false; }
void Alarm(unsigned) {}
// The peak memory of the process is not read here (-1).
long PeakKilobytes() { return -1; }
#else
bool MakeFifo(const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }
bool LinkToDevice(const fs::path& p) {
  fs::create_symlink("/dev/zero", p);
  return true;
}
// Root reads whatever the mode says.
bool MakeUnreadable(const fs::path& p) { return geteuid() != 0 && chmod(p.c_str(), 0) == 0; }
void Alarm(unsigned seconds) { alarm(seconds); }
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
#endif

class HooksTest : public GameTest {
 protected:
  // A game started as the entry point starts it, with the synthetic pictures beside it.
  std::unique_ptr<HeliGame> Started() {
    WritePictures(pictures());
    ProgramIn(pictures());
    auto game = std::make_unique<HeliGame>();
    EXPECT_TRUE(game->Init(nullptr, SW_SHOW));
    return game;
  }

  // What the back buffer would hold after drawing the given pieces of the current state.
  static std::unique_ptr<Surface> Expected(HeliGame& game, bool menu) {
    auto expected = std::make_unique<Surface>(240, 320);
    game.RenderScene(*expected);
    if (menu) game.DrawMenuOverlay(*expected);
    game.DrawDistanceLabel(*expected);
    return expected;
  }

  // Starts (and destroys) a game where ProgramIn points; it reports `report` on standard error
  // and after the normal start in the log, and starts exactly when there is nothing to report.
  void StartReports(const std::string& report) {
    testing::internal::CaptureStderr();
    bool started = false;
    {
      HeliGame game;
      started = game.Init(nullptr, SW_SHOW);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), report);
    EXPECT_EQ(started, report.empty());
    EXPECT_EQ(Log(), kNormalStart + report);
  }

  bool LatestFrameIs(const std::unique_ptr<Surface>& expected) const {
    const auto& frame = platform::LastFramePixels();
    return frame.size() == 240u * 320u &&
           std::equal(frame.begin(), frame.end(), expected->pixels, expected->pixels + 240 * 320);
  }
};

TEST_F(HooksTest, StartUpLeavesTheMenuShowing) {
  auto game = Started();
  EXPECT_TRUE(game->gameOver);
  EXPECT_FALSE(game->stylusDown);
  EXPECT_EQ(game->explosionFrame, 16);
  EXPECT_EQ(game->distance, 0);
  EXPECT_EQ(game->altitude, 110);
  EXPECT_EQ(game->obstacleDistance, 320);
  // Keys as set after loading; the glyph sheet turned once.
  EXPECT_TRUE(game->heliImage->useColorKey);
  EXPECT_EQ(game->heliImage->colorKey, 0xF81F);
  EXPECT_TRUE(game->fontImage->useColorKey);
  EXPECT_EQ(game->fontImage->colorKey, 0);
  EXPECT_FALSE(game->grassImage->useColorKey);
  EXPECT_TRUE(game->explosionImage->useColorKey);
  EXPECT_EQ(game->explosionImage->colorKey, 0);
  auto turned = MakeFont();
  turned->RotateClockwise();
  EXPECT_TRUE(std::equal(turned->pixels, turned->pixels + 256 * 256, game->fontImage->pixels));
  game.reset();
  EXPECT_EQ(Log(), kNormalStart);  // OnInit adds nothing to a normal start's log
}

// The shipped pictures load, and each has both its transparent colour and drawn pixels, so that
// the helicopter, the glyphs and the explosion stand on the scene instead of hiding it.
TEST_F(HooksTest, ShippedPicturesLoadWithTheirTransparency) {
  ProgramIn(TANVEK_ASSETS_DIR);
  auto game = std::make_unique<HeliGame>();
  ASSERT_TRUE(game->Init(nullptr, SW_SHOW)) << Log();
  const struct {
    const char* name;
    const Surface& image;
  } keyed[] = {
      {"heli", *game->heliImage}, {"font", *game->fontImage}, {"explosion", *game->explosionImage}};
  for (const auto& picture : keyed) {
    SCOPED_TRACE(picture.name);
    ASSERT_TRUE(picture.image.useColorKey);
    const uint16_t* begin = picture.image.pixels;
    const uint16_t* end = begin + int64_t{picture.image.width} * picture.image.height;
    const auto keys = std::count(begin, end, picture.image.colorKey);
    EXPECT_GT(keys, 0) << "nothing transparent";
    EXPECT_LT(keys, end - begin) << "nothing drawn";
  }
  EXPECT_FALSE(game->grassImage->useColorKey);
}

TEST_F(HooksTest, MenuFramesThenPlayingFrames) {
  auto game = Started();
  lastStepTick = 0;

  game->OnFrame(1000);  // stopped: scene, menu and label, no step
  EXPECT_EQ(driver.FrameCount(), 1u);
  EXPECT_EQ(game->distance, 0);
  EXPECT_TRUE(LatestFrameIs(Expected(*game, true)));
  EXPECT_EQ(platform::LastFramePixels()[112 * 240 + 85], kGrey);

  game->OnStylusDown(155, 165);  // "New Game", the stylus held
  ASSERT_FALSE(game->gameOver);
  ASSERT_TRUE(game->stylusDown);
  game->OnFrame(1000);
  EXPECT_EQ(game->altitude, 111);  // the step comes before the drawing
  EXPECT_EQ(game->distance, 1);
  EXPECT_EQ(lastStepTick, 1000u);
  EXPECT_TRUE(LatestFrameIs(Expected(*game, false)));
  EXPECT_EQ(platform::LastFramePixels()[112 * 240 + 85], kSky);  // no menu while playing

  game->OnFrame(1006);  // drawn, but too soon for a step
  EXPECT_EQ(driver.FrameCount(), 3u);
  EXPECT_EQ(game->distance, 1);
  game->OnStylusUp(0, 0);
  EXPECT_FALSE(game->stylusDown);
  game->OnFrame(1007);
  EXPECT_EQ(game->altitude, 110);
  EXPECT_EQ(game->distance, 2);
  EXPECT_EQ(platform::Gapi().beginDraws, platform::Gapi().endDraws);
}

TEST_F(HooksTest, CollisionFrameShowsTheExplosionWithoutTheMenu) {
  auto game = Started();
  game->OnStylusDown(155, 165);
  game->OnStylusUp(155, 165);
  game->altitude = 40;  // the next step sinks below the floor
  lastExplosionTick = 0;
  driver.SetTick(2000);
  game->OnFrame(2000);
  ASSERT_TRUE(game->gameOver);
  EXPECT_EQ(game->explosionFrame, 1);  // frame 0 drawn, then moved on
  std::vector<uint16_t> frame = platform::LastFramePixels();
  EXPECT_EQ(frame[10 * 240 + 39 + 20], ExplosionAt(20, 10));
  EXPECT_EQ(frame[112 * 240 + 85], kSky);

  game->OnFrame(2001);  // from now on the menu stands over the explosion
  frame = platform::LastFramePixels();
  EXPECT_EQ(frame[112 * 240 + 85], kGrey);
  EXPECT_EQ(frame[10 * 240 + 39 + 20], ExplosionAt(35 + 20, 10));  // frame 1
  EXPECT_EQ(game->explosionFrame, 1);                              // which stays 31 ms
  EXPECT_EQ(game->distance, 1);                                    // the scene is frozen
}

TEST_F(HooksTest, DroppedFrames) {
  struct Case {
    const char* name;
    std::function<void()> beforeInit;
    std::function<void(HeliGame&)> afterInit;
    bool drawn;
    int beginDraws;
  };
  const Case cases[] = {
      {"working display", [] {}, [](HeliGame&) {}, true, 1},
      {"BeginDraw fails", [] {}, [](HeliGame&) { platform::Screen().failBeginDraw = true; }, false,
       0},
      {"no back buffer", [] { platform::Screen().dramBuffer = true; }, [](HeliGame&) {}, false, 0},
      {"back buffer smaller than 240 x 320",
       [] { platform::Screen().properties = {240, 319, 2, 480, 16, kfDirect | kfDirect565}; },
       [](HeliGame&) {}, false, 0},
      {"larger back buffer",
       [] { platform::Screen().properties = {480, 640, 2, 960, 16, kfDirect | kfDirect565}; },
       [](HeliGame&) {}, true, 1},
      {"no display", [] {}, [](HeliGame& game) { game.display.reset(); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ResetCore();
    ProgramIn(pictures());
    WritePictures(pictures());
    c.beforeInit();
    const size_t framesBefore = driver.FrameCount();
    {
      HeliGame game;
      ASSERT_TRUE(game.Init(nullptr, SW_SHOW));
      game.OnStylusDown(155, 165);
      c.afterInit(game);
      lastStepTick = 0;
      game.OnFrame(5000);
      EXPECT_EQ(game.distance, c.drawn ? 1 : 0);
      EXPECT_EQ(game.altitude, c.drawn ? 111 : 110);
      EXPECT_EQ(lastStepTick, c.drawn ? 5000u : 0u);
      EXPECT_EQ(driver.FrameCount() - framesBefore, c.drawn ? 1u : 0u);
      EXPECT_EQ(platform::Gapi().beginDraws, c.beginDraws);
      EXPECT_EQ(platform::Gapi().endDraws, c.beginDraws);
      EXPECT_FALSE(platform::Gapi().drawing);
    }
    CloseLog();
  }
}

TEST_F(HooksTest, StylusDownOnTheMenu) {
  struct Case {
    int32_t x;
    int32_t y;
    bool quits;
    bool newGame;
  };
  const Case cases[] = {
      {71, 111, true, false},   {99, 219, true, false},   {85, 165, true, false},
      {70, 150, false, false},  {100, 150, false, false}, {85, 110, false, false},
      {85, 220, false, false},  {155, 165, false, true},  {141, 111, false, true},
      {169, 219, false, true},  {140, 150, false, false}, {170, 150, false, false},
      {155, 110, false, false}, {155, 220, false, false}, {120, 165, false, false},
  };
  auto game = RulesGame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    game->NewGame();
    game->distance = 345;
    game->explosionFrame = 7;
    game->gameOver = true;
    game->OnStylusDown(c.x, c.y);
    EXPECT_TRUE(game->stylusDown);
    EXPECT_EQ(game->gameOver, !c.newGame);
    EXPECT_EQ(game->distance, c.newGame ? 0 : 345);
    EXPECT_EQ(game->explosionFrame, c.newGame ? 0 : 7);  // a new game ends the explosion
    int exitCode = -1;
    EXPECT_EQ(TakeQuit(exitCode), c.quits);
    if (c.quits) {
      EXPECT_EQ(exitCode, 0);
    }
  }
}

TEST_F(HooksTest, StylusWhilePlaying) {
  auto game = RulesGame();
  game->distance = 30;
  for (auto [x, y] : {std::pair{85, 165}, std::pair{155, 165}, std::pair{10, 10}}) {
    game->stylusDown = false;
    game->OnStylusDown(x, y);
    EXPECT_TRUE(game->stylusDown);
    EXPECT_FALSE(game->gameOver);
    EXPECT_EQ(game->distance, 30);
    int exitCode = -1;
    EXPECT_FALSE(TakeQuit(exitCode));
    game->OnStylusUp(x, y);
    EXPECT_FALSE(game->stylusDown);
  }
  game->stylusDown = true;
  game->gameOver = true;
  game->OnStylusDown(155, 165);  // a new game starts with the stylus held
  lastStepTick = 0;
  game->Step(7);
  EXPECT_EQ(game->altitude, 111);
}

TEST_F(HooksTest, AnyKeyQuits) {
  auto game = RulesGame();
  for (bool stopped : {false, true}) {
    game->gameOver = stopped;
    game->OnKeyUp();
    int exitCode = -1;
    EXPECT_FALSE(TakeQuit(exitCode));
    game->OnKeyDown();
    ASSERT_TRUE(TakeQuit(exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(game->gameOver, stopped);
  }
}

TEST_F(HooksTest, UnusablePictureEndsStartUp) {
  const std::string grassSizes = "needs from 100 x 340 to 200 x 680\n";
  const std::string explosionSizes = "needs from 212 x 150 to 424 x 300\n";
  struct Case {
    const char* file;
    int32_t width;  // 0: no file at all; -1: a file that is no bitmap
    int32_t height;
    std::string report;  // empty: the picture is accepted
  };
  const Case cases[] = {
      {"heli.bmp", 0, 0, "Cannot load heli.bmp: not found\n"},
      {"grass.bmp", -1, 0, "Cannot load grass.bmp: not a bitmap\n"},
      {"explosion.bmp", 0, 0, "Cannot load explosion.bmp: not found\n"},
      {"heli.bmp", 300, 20,
       "Cannot load heli.bmp: too large: it is 300 x 20, needs at most 90 x 320\n"},
      {"heli.bmp", 91, 20,
       "Cannot load heli.bmp: too large: it is 91 x 20, needs at most 90 x 320\n"},
      {"heli.bmp", 20, 321,
       "Cannot load heli.bmp: too large: it is 20 x 321, needs at most 90 x 320\n"},
      {"heli.bmp", 90, 320, ""},
      {"heli.bmp", 1, 1, ""},
      {"font.bmp", 256, 255, "Cannot load font.bmp: it is 256 x 255, needs 256 x 256\n"},
      {"font.bmp", 257, 256, "Cannot load font.bmp: too large: it is 257 x 256, needs 256 x 256\n"},
      {"grass.bmp", 99, 340, "Cannot load grass.bmp: it is 99 x 340, " + grassSizes},
      {"grass.bmp", 100, 339, "Cannot load grass.bmp: it is 100 x 339, " + grassSizes},
      {"grass.bmp", 100, 340, ""},
      {"grass.bmp", 200, 680, ""},
      {"grass.bmp", 201, 340, "Cannot load grass.bmp: too large: it is 201 x 340, " + grassSizes},
      {"grass.bmp", 100, 681, "Cannot load grass.bmp: too large: it is 100 x 681, " + grassSizes},
      {"explosion.bmp", 211, 150, "Cannot load explosion.bmp: it is 211 x 150, " + explosionSizes},
      {"explosion.bmp", 212, 149, "Cannot load explosion.bmp: it is 212 x 149, " + explosionSizes},
      {"explosion.bmp", 212, 150, ""},
      {"explosion.bmp", 424, 300, ""},
      {"explosion.bmp", 425, 150,
       "Cannot load explosion.bmp: too large: it is 425 x 150, " + explosionSizes},
      {"explosion.bmp", 212, 301,
       "Cannot load explosion.bmp: too large: it is 212 x 301, " + explosionSizes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.width << " x " << c.height);
    platform::ResetCore();
    ProgramIn(pictures());
    WritePictures(pictures());
    const fs::path path = pictures() / c.file;
    fs::remove(path);
    if (c.width > 0) {
      Surface picture(c.width, c.height);
      picture.Fill(10, 200, 30);
      WriteBitmap(path, picture);
    } else if (c.width < 0) {
      std::ofstream(path) << "not a picture";
    }
    StartReports(c.report);
    EXPECT_EQ(platform::Gapi().closes, 1);  // the display is closed all the same
  }
}

// What stands in a picture's place, and the cause the report gives for it.
TEST_F(HooksTest, FaultReportNamesTheCause) {
  struct Case {
    const char* what;
    const char* file;
    std::function<bool(const fs::path&)> plant;  // false: cannot be set up here (skipped)
    const char* cause;
  };
  const Case cases[] = {
      {"a folder", "grass.bmp", [](const fs::path& p) { return fs::create_directory(p); },
       "not a regular file"},
      // Before this was refused, reading the FIFO waited for a writer for ever.
      {"a FIFO", "font.bmp", MakeFifo, "not a regular file"},
      {"a link to a device", "explosion.bmp", LinkToDevice, "not a regular file"},
      {"a file for a folder", "heli.bmp",
       [this](const fs::path& p) {
         fs::rename(p, root() / "moved.bmp");
         ProgramIn(root() / "moved.bmp");  // the program's folder is then a file
         return true;
       },
       "not found"},
      {"unreadable", "heli.bmp", MakeUnreadable, "permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    ProgramIn(pictures());
    fs::remove_all(pictures());  // what the case before planted
    fs::create_directory(pictures());
    WritePictures(pictures());
    const fs::path path = pictures() / c.file;
    fs::remove(path);
    WriteBitmap(path, *MakeHeli());
    if (std::string(c.file) != "heli.bmp") fs::remove(path);
    if (!c.plant(path)) {
      std::printf("skipped: %s cannot be made here\n", c.what);
      continue;
    }
    Alarm(20);  // a start that waits for ever ends the test instead of hanging it
    StartReports(std::string("Cannot load ") +
                 (std::string(c.what) == "a file for a folder" ? "heli.bmp" : c.file) + ": " +
                 c.cause + "\n");
    Alarm(0);
  }
}

// A few bytes of run-length data can declare 4096 x 4096 pixels, which take some 170 MB to
// decode and convert. Such a picture is refused from its header: the process's peak memory
// does not grow by anything near that.
TEST_F(HooksTest, HugeDeclaredPictureIsRefusedBeforeDecoding) {
  struct Case {
    const char* file;
    int bits;
    std::string report;
  };
  const Case cases[] = {
      {"grass.bmp", 4,
       "Cannot load grass.bmp: too large: it is 4096 x 4096, needs from 100 x 340 to 200 x 680\n"},
      {"explosion.bmp", 8,
       "Cannot load explosion.bmp: too large: it is 4096 x 4096, needs from 212 x 150 to 424 x "
       "300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform::ResetCore();
    ProgramIn(pictures());
    WritePictures(pictures());
    ASSERT_TRUE(
        bmp::WriteFile((pictures() / c.file).string(), bmp::EncodeRunLength(c.bits, 4096, 4096)));
    const long before = PeakKilobytes();
    StartReports(c.report);
    if (before >= 0) {
      EXPECT_LT(PeakKilobytes() - before, 32 * 1024) << "kilobytes more at the peak";
    }
  }
}

// An installed game keeps its executable in PREFIX/games and its pictures in
// PREFIX/share/games/tanvek; each picture is looked for beside the executable first.
TEST_F(HooksTest, PicturesBesideTheExecutableThenInTheInstalledFolder) {
  struct Case {
    const char* what;
    bool beside;          // the four pictures beside the executable
    bool installed;       // the four pictures in ../share/games/tanvek
    const char* planted;  // a file beside the executable removed, or a folder in its place there
    bool plantFolder;     // in the installed folder, a folder in the place of `planted`
    int32_t heliWidth;    // the helicopter's width loaded, or 0: the start fails
    const char* report;
  };
  const Case cases[] = {
      {"beside only", true, false, nullptr, false, 20, ""},
      {"beside first", true, true, nullptr, false, 20, ""},
      {"installed only", false, true, nullptr, false, 30, ""},
      {"one picture from each", true, true, "heli.bmp", false, 30, ""},
      {"in neither", false, false, nullptr, false, 0, "Cannot load heli.bmp: not found\n"},
      {"installed one is a folder", true, true, "font.bmp", true, 0,
       "Cannot load font.bmp: not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    const fs::path prefix = root() / "prefix";
    fs::remove_all(prefix);
    const fs::path games = prefix / "games";
    const fs::path data = prefix / "share" / "games" / "tanvek";
    fs::create_directories(games);
    fs::create_directories(data);
    Surface narrow(20, 40);
    Surface wide(30, 40);
    if (c.beside) {
      WritePictures(games);
      WriteBitmap(games / "heli.bmp", narrow);
    }
    if (c.installed) {
      WritePictures(data);
      WriteBitmap(data / "heli.bmp", wide);
    }
    if (c.planted != nullptr) {
      fs::remove(games / c.planted);
      if (c.plantFolder) {
        fs::remove(data / c.planted);
        fs::create_directory(data / c.planted);
      }
    }
    ProgramIn(games);
    testing::internal::CaptureStderr();
    {
      HeliGame game;
      const bool started = game.Init(nullptr, SW_SHOW);
      EXPECT_EQ(started, c.heliWidth != 0);
      if (started) {
        EXPECT_EQ(game.heliImage->width, c.heliWidth);
      }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(Log(), kNormalStart + c.report);
  }
}

TEST_F(HooksTest, ModuleDirectoryTooLongForAPicturePath) {
  // The path buffer holds 255 characters and the terminator; "explosion.bmp" is the longest
  // name (13) and "heli.bmp" the shortest (8).
  struct Case {
    size_t directoryLength;  // with the trailing separator
    const char* report;
  };
  const Case cases[] = {
      {242, ""},
      {243, "Cannot load explosion.bmp: its path is longer than 255 characters\n"},
      {247, "Cannot load grass.bmp: its path is longer than 255 characters\n"},
      {248, "Cannot load heli.bmp: its path is longer than 255 characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directoryLength);
    platform::ResetCore();
    std::string directory = root().string() + "/";
    ASSERT_LT(directory.size() + 2, c.directoryLength);
    directory += std::string(c.directoryLength - directory.size() - 1, 'd') + "/";
    ASSERT_EQ(directory.size(), c.directoryLength);
    fs::create_directory(directory);
    WritePictures(directory);
    ProgramIn(directory);
    StartReports(c.report);
  }
}

TEST_F(HooksTest, WinMainReturnsZeroForAGameAndOneForAFailedStart) {
  WritePictures(pictures());
  ProgramIn(pictures());
  driver.SetForeground(true);
  using Kind = platform::HostInput::Kind;
  const platform::HostInput down{.kind = Kind::StylusDown, .x = 155, .y = 165};
  const platform::HostInput up{.kind = Kind::StylusUp, .x = 155, .y = 165};
  const platform::HostInput key{.kind = Kind::KeyDown, .key = VK_SPACE};
  driver.Schedule(100, down);
  driver.Schedule(400, up);
  driver.Schedule(600, key);
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(Log(), kNormalLog);
  EXPECT_GT(driver.FrameCount(), 0u);

  // A start whose pictures cannot all be loaded ends with 1.
  platform::ResetCore();
  fs::remove(pictures() / "font.bmp");
  ProgramIn(pictures());
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Log(), kNormalStart + "Cannot load font.bmp: not found\n");

  // A second start, which brings the running game forward, ends with 0.
  platform::ResetCore();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = TEXT("MyClass");
  RegisterClassW(&windowClass);
  ASSERT_NE(CreateWindowExW(0, TEXT("MyClass"), TEXT("Tanvek"), WS_VISIBLE, 0, 0, 240, 320, nullptr,
                            nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_EQ(Log(), "InitInit Failed");
}

}  // namespace
}  // namespace game_test
