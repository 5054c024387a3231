// A small libretro frontend of our own: it loads the core as RetroArch does (dlopen, or
// LoadLibrary on Windows; the retro_* functions, the environment), plays scripted pad and pointer
// input through retro_run, and compares every frame the core shows with a headless run of the game
// given the same input at the same ticks: the frame shown after run n must be the last one the
// headless game drew before the clock reached floor((n + 1) * 1000 / 60).
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>
#include <libretro.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/frames.h"
#include "sandbox.h"
#ifdef _WIN32
#include "../windows/run_in.h"
#endif

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::Sandbox;

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr int kNativeWidth = 240;
constexpr int kNativeHeight = 320;

// The build's core, game and pictures, made absolute in the folder the test starts in: on
// Windows a path from the root ("/work/...", as the build names it) lies on the current drive,
// which is another once a test's sandbox is the current folder.
const fs::path kCoreFile = fs::absolute(TANVEK_CORE);
const fs::path kGameFile = fs::absolute(TANVEK_EXE);
const fs::path kPictureFolder = fs::absolute(TANVEK_PICTURES);

// A shared library opened and its functions found: dlopen and dlsym, or LoadLibrary and
// GetProcAddress on Windows.
class Library {
 public:
  explicit Library(const fs::path& file) {
#ifdef _WIN32
    handle_ = LoadLibraryW(file.wstring().c_str());
    if (handle_ == nullptr) {
      error_ = "LoadLibrary " + file.string() + ": error " + std::to_string(GetLastError());
    }
#else
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error_ = dlerror();
#endif
  }
  ~Library() {
    if (handle_ == nullptr) return;
#ifdef _WIN32
    FreeLibrary(handle_);
#else
    dlclose(handle_);
#endif
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Why it did not open; empty when it did.
  const std::string& error() const { return error_; }

  template <typename F>
  F Find(const char* name) const {
#ifdef _WIN32
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(handle_, name)));
#else
    return reinterpret_cast<F>(dlsym(handle_, name));
#endif
  }

 private:
#ifdef _WIN32
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
  std::string error_;
};

uint32_t FrameEnd(uint64_t frame) { return static_cast<uint32_t>((frame + 1) * 1000 / 60); }

// What the frontend holds down during one run.
struct Held {
  bool a = false;
  bool b = false;
  bool start = false;
  bool select = false;
  bool pointer = false;
  int16_t x = 0;  // the frontend's pointer units, -0x7fff..0x7fff across the picture
  int16_t y = 0;
};

// Everything the core told the frontend, and what the frontend answers it.
struct Frontend {
  std::string systemDir;
  std::string saveDir;
  bool noGame = false;
  bool shutdown = false;
  int pixelFormat = -1;
  std::vector<std::string> descriptors;
  std::vector<std::string> messages;
  std::vector<std::string> log;
  Held held;
  std::vector<uint16_t> frame;  // the last picture shown, packed rows
  unsigned width = 0;
  unsigned height = 0;
  size_t frames = 0;
  size_t samples = 0;
};
Frontend frontend;

void LogLine(retro_log_level, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string line = buffer;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  frontend.log.push_back(line);
}

bool Environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      frontend.noGame = *static_cast<const bool*>(data);
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      frontend.pixelFormat = *static_cast<const retro_pixel_format*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = LogLine;
      return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
      *static_cast<const char**>(data) = frontend.systemDir.c_str();
      return true;
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
      *static_cast<const char**>(data) = frontend.saveDir.c_str();
      return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      frontend.descriptors.clear();
      for (auto* d = static_cast<const retro_input_descriptor*>(data); d->description != nullptr;
           ++d) {
        frontend.descriptors.push_back(std::to_string(d->id) + " " + d->description);
      }
      return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
      frontend.messages.push_back(static_cast<const retro_message*>(data)->msg);
      return true;
    case RETRO_ENVIRONMENT_SHUTDOWN:
      frontend.shutdown = true;
      return true;
    default:
      return false;
  }
}

void ShowFrame(const void* data, unsigned width, unsigned height, size_t pitch) {
  ++frontend.frames;
  if (data == nullptr) return;
  frontend.width = width;
  frontend.height = height;
  frontend.frame.resize(static_cast<size_t>(width) * height);
  for (unsigned row = 0; row < height; ++row) {
    std::memcpy(&frontend.frame[row * width], static_cast<const uint8_t*>(data) + row * pitch,
                width * sizeof(uint16_t));
  }
}

size_t PlaySamples(const int16_t* data, size_t count) {
  for (size_t i = 0; i < 2 * count; ++i) EXPECT_EQ(data[i], 0);
  frontend.samples += count;
  return count;
}

void PollInput() {}

int16_t InputState(unsigned port, unsigned device, unsigned index, unsigned id) {
  if (port != 0 || index != 0) return 0;
  const Held& h = frontend.held;
  if (device == RETRO_DEVICE_JOYPAD) {
    switch (id) {
      case RETRO_DEVICE_ID_JOYPAD_A:
        return h.a;
      case RETRO_DEVICE_ID_JOYPAD_B:
        return h.b;
      case RETRO_DEVICE_ID_JOYPAD_START:
        return h.start;
      case RETRO_DEVICE_ID_JOYPAD_SELECT:
        return h.select;
      default:
        return 0;
    }
  }
  if (device == RETRO_DEVICE_POINTER) {
    switch (id) {
      case RETRO_DEVICE_ID_POINTER_PRESSED:
        return h.pointer;
      case RETRO_DEVICE_ID_POINTER_X:
        return h.x;
      case RETRO_DEVICE_ID_POINTER_Y:
        return h.y;
      default:
        return 0;
    }
  }
  return 0;
}

// The core, loaded from a file as a frontend loads it.
class Core {
 public:
  explicit Core(const fs::path& file) : library_(file) {
    if (!library_.loaded()) {
      error_ = library_.error();
      return;
    }
#define TANVEK_CORE_FUNCTION(name) Find(name, #name)
    TANVEK_CORE_FUNCTION(retro_set_environment);
    TANVEK_CORE_FUNCTION(retro_set_video_refresh);
    TANVEK_CORE_FUNCTION(retro_set_audio_sample);
    TANVEK_CORE_FUNCTION(retro_set_audio_sample_batch);
    TANVEK_CORE_FUNCTION(retro_set_input_poll);
    TANVEK_CORE_FUNCTION(retro_set_input_state);
    TANVEK_CORE_FUNCTION(retro_init);
    TANVEK_CORE_FUNCTION(retro_deinit);
    TANVEK_CORE_FUNCTION(retro_api_version);
    TANVEK_CORE_FUNCTION(retro_get_system_info);
    TANVEK_CORE_FUNCTION(retro_get_system_av_info);
    TANVEK_CORE_FUNCTION(retro_load_game);
    TANVEK_CORE_FUNCTION(retro_unload_game);
    TANVEK_CORE_FUNCTION(retro_reset);
    TANVEK_CORE_FUNCTION(retro_run);
    TANVEK_CORE_FUNCTION(retro_serialize_size);
#undef TANVEK_CORE_FUNCTION
  }
  ~Core() {
    if (initialised_) retro_deinit();
  }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  const std::string& error() const { return error_; }

  // retro_set_* and retro_init, as a frontend starts a core.
  void Init() {
    retro_set_environment(Environment);
    retro_set_video_refresh(ShowFrame);
    retro_set_audio_sample([](int16_t, int16_t) {});
    retro_set_audio_sample_batch(PlaySamples);
    retro_set_input_poll(PollInput);
    retro_set_input_state(InputState);
    retro_init();
    initialised_ = true;
  }

  void (*retro_set_environment)(retro_environment_t) = nullptr;
  void (*retro_set_video_refresh)(retro_video_refresh_t) = nullptr;
  void (*retro_set_audio_sample)(retro_audio_sample_t) = nullptr;
  void (*retro_set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
  void (*retro_set_input_poll)(retro_input_poll_t) = nullptr;
  void (*retro_set_input_state)(retro_input_state_t) = nullptr;
  void (*retro_init)() = nullptr;
  void (*retro_deinit)() = nullptr;
  unsigned (*retro_api_version)() = nullptr;
  void (*retro_get_system_info)(retro_system_info*) = nullptr;
  void (*retro_get_system_av_info)(retro_system_av_info*) = nullptr;
  bool (*retro_load_game)(const retro_game_info*) = nullptr;
  void (*retro_unload_game)() = nullptr;
  void (*retro_reset)() = nullptr;
  void (*retro_run)() = nullptr;
  size_t (*retro_serialize_size)() = nullptr;

 private:
  template <typename F>
  void Find(F& function, const char* name) {
    function = library_.Find<F>(name);
    if (function == nullptr && error_.empty()) error_ = std::string("no ") + name;
  }

  Library library_;
  bool initialised_ = false;
  std::string error_;
};

// The landscape picture turned back to the native frame, and its hash as --frame-hashes
// writes it: landscape (X, Y) shows native (nativeWidth - 1 - Y, X).
uint64_t NativeHash(const std::vector<uint16_t>& picture) {
  std::vector<uint16_t> native(picture.size());
  for (int y = 0; y < kNativeHeight; ++y) {
    for (int x = 0; x < kNativeWidth; ++x) {
      native[y * kNativeWidth + x] = picture[(kNativeWidth - 1 - x) * kPictureWidth + y];
    }
  }
  return platform::FrameHash(native.data(), native.size());
}

// One change of what the frontend holds, from a run on.
struct Step {
  uint64_t run;
  Held held;
};

// The pointer's units for a landscape pixel's near edge, and the native pixel under a
// position: the same arithmetic a frontend's touch would be read with.
int16_t PointerUnits(int pixel, int size) {
  return static_cast<int16_t>((pixel * 65535 + size - 1) / size - 0x7fff);
}
struct Native {
  int x;
  int y;
};
Native NativeOf(int16_t x, int16_t y) {
  const int landscapeX = static_cast<int>((int64_t{x} + 0x7fff) * kPictureWidth / 65535);
  const int landscapeY = static_cast<int>((int64_t{y} + 0x7fff) * kPictureHeight / 65535);
  return Native{kNativeWidth - 1 - landscapeY, landscapeX};
}

// Where the stylus goes for what is held, by rank: the pointer, Select ("Quit"), Start and A
// ("New Game"), B (between the menu's buttons). Nothing held: no stylus.
struct Touch {
  int source = 0;  // 0: none
  Native at{0, 0};
};
Touch TouchOf(const Held& h) {
  if (h.pointer) return Touch{1, NativeOf(h.x, h.y)};
  if (h.select) return Touch{2, {85, 165}};
  if (h.start) return Touch{3, {155, 165}};
  if (h.a) return Touch{4, {155, 165}};
  if (h.b) return Touch{5, {120, 160}};
  return Touch{};
}

// The headless script that gives the game the same input as the steps through the core.
std::string ScriptOf(const std::vector<Step>& steps) {
  std::ostringstream script;
  Touch now;
  for (const Step& step : steps) {
    const uint32_t tick = step.run == 0 ? 0 : FrameEnd(step.run - 1);
    const Touch next = TouchOf(step.held);
    if (now.source != 0 && next.source != now.source) {
      script << tick << " up " << now.at.x << " " << now.at.y << "\n";
    }
    if (next.source != 0 && next.source != now.source) {
      script << tick << " down " << next.at.x << " " << next.at.y << "\n";
    } else if (next.source != 0 && (next.at.x != now.at.x || next.at.y != now.at.y)) {
      script << tick << " move " << next.at.x << " " << next.at.y << "\n";
    }
    now = next;
  }
  return script.str();
}

struct HashedFrame {
  uint32_t tick;
  uint64_t hash;
};

// Runs the game headless with script in folder, and reads back its frames' ticks and hashes.
std::vector<HashedFrame> HeadlessFrames(const fs::path& folder, const std::string& script,
                                        std::string& log) {
  std::ofstream(folder / "script.txt") << script;
#ifdef _WIN32
  EXPECT_EQ(
      windows_test::RunIn(folder, kGameFile.string(),
                          {"--headless", "--script", "script.txt", "--frame-hashes", "hashes.txt"}),
      0)
      << ReadFile(folder / "stderr.txt");
#else
  const std::string command = "cd '" + folder.string() + "' && '" + kGameFile.string() +
                              "' --headless --script script.txt --frame-hashes hashes.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
  std::vector<HashedFrame> frames;
  std::ifstream in(folder / "hashes.txt");
  uint64_t index = 0;
  HashedFrame frame{};
  std::string hash;
  while (in >> index >> frame.tick >> hash) {
    frame.hash = std::stoull(hash, nullptr, 16);
    frames.push_back(frame);
  }
  log = ReadFile(folder / "log.txt");
  return frames;
}

class LibretroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.ok());
    frontend = Frontend{};
    frontend.systemDir = (sandbox_.root() / "system").string();
    frontend.saveDir = (sandbox_.root() / "saves").string();
    fs::create_directories(frontend.systemDir);
    fs::create_directories(frontend.saveDir);
  }

  // Plays steps through the core for runs runs, or until it asks to shut down; the hash of the
  // frame shown after each run.
  std::vector<uint64_t> Play(Core& core, const std::vector<Step>& steps, uint64_t runs) {
    std::vector<uint64_t> shown;
    size_t next = 0;
    for (uint64_t run = 0; run < runs && !frontend.shutdown; ++run) {
      while (next < steps.size() && steps[next].run == run) frontend.held = steps[next++].held;
      core.retro_run();
      EXPECT_EQ(frontend.width, unsigned{kPictureWidth});
      EXPECT_EQ(frontend.height, unsigned{kPictureHeight});
      shown.push_back(NativeHash(frontend.frame));
    }
    return shown;
  }

  Sandbox sandbox_{"libretro"};
};

Held Pad(bool a, bool b, bool start, bool select) {
  Held h;
  h.a = a;
  h.b = b;
  h.start = start;
  h.select = select;
  return h;
}
Held Pointer(int landscapeX, int landscapeY) {
  Held h;
  h.pointer = true;
  h.x = PointerUnits(landscapeX, kPictureWidth);
  h.y = PointerUnits(landscapeY, kPictureHeight);
  return h;
}

TEST_F(LibretroTest, DescribesItselfToTheFrontend) {
  Core core(kCoreFile);
  ASSERT_EQ(core.error(), "");
  core.Init();
  EXPECT_TRUE(frontend.noGame);
  EXPECT_EQ(core.retro_api_version(), unsigned{RETRO_API_VERSION});
  retro_system_info info{};
  core.retro_get_system_info(&info);
  EXPECT_STREQ(info.library_name, "Tanvek");
  EXPECT_STREQ(info.valid_extensions, "");
  retro_system_av_info av{};
  core.retro_get_system_av_info(&av);
  EXPECT_EQ(av.geometry.base_width, unsigned{kPictureWidth});
  EXPECT_EQ(av.geometry.base_height, unsigned{kPictureHeight});
  EXPECT_DOUBLE_EQ(av.timing.fps, 60.0);
  // No save states: the frontend must not offer them.
  EXPECT_EQ(core.retro_serialize_size(), 0u);

  ASSERT_TRUE(core.retro_load_game(nullptr));
  EXPECT_EQ(frontend.pixelFormat, RETRO_PIXEL_FORMAT_RGB565);
  EXPECT_EQ(frontend.descriptors,
            (std::vector<std::string>{"0 Climb", "8 Climb / New Game", "3 New Game", "2 Quit"}));
  core.retro_run();
  EXPECT_EQ(frontend.samples, 735u);  // a 60th of a second of silence at 44.1 kHz
  core.retro_unload_game();
}

// Pad and pointer through the core, and the same input as a script for the headless game:
// every frame shown, and the end, the same.
TEST_F(LibretroTest, ShowsTheHeadlessFramesAtEachFramesEnd) {
  const std::vector<Step> steps = {
      {0, Pointer(5, 5)},  // a touch from the first tick, on no button of the menu
      {5, Held{}},
      {18, Pad(false, false, true, false)},  // Start at 300 ms: "New Game"
      {21, Held{}},
      {40, Pad(false, true, false, false)},  // B: climb
      {70, Held{}},
      {80, Pad(true, false, false, false)},  // A: climb too
      {95, Pad(true, true, false, false)},   // and B with it: A still ranks first
      {100, Held{}},
      {110, Pointer(10, 200)},  // a touch, moved, and lifted
      {115, Pointer(20, 190)},
      {118, Pointer(319, 239)},
      {125, Held{}},
      {380, Pad(false, true, false, false)},  // after the crash: B taps no button
      {385, Held{}},
      {400, Pointer(165, 85)},  // "New Game" by touch
      {402, Held{}},
      {430, Pad(false, false, true, false)},  // Start in flight is a climb
      {440, Held{}},
      {700, Pad(false, false, false, true)},  // Select after the next crash: "Quit"
      {702, Held{}},
  };
  constexpr uint64_t kRuns = 1200;

  std::vector<uint64_t> shown;
  {
    Core core(kCoreFile);
    ASSERT_EQ(core.error(), "");
    core.Init();
    ASSERT_TRUE(core.retro_load_game(nullptr));
    shown = Play(core, steps, kRuns);
    core.retro_unload_game();
  }
  ASSERT_TRUE(frontend.shutdown) << "the game never quit";

  const fs::path headless = sandbox_.root() / "headless";
  fs::create_directories(headless);
  std::string headlessLog;
  const std::vector<HashedFrame> frames = HeadlessFrames(headless, ScriptOf(steps), headlessLog);
  ASSERT_FALSE(frames.empty());

  // The quit came in the run whose first tick the Select press was fed at, as in the script.
  EXPECT_EQ(shown.size(), size_t{701});
  size_t differing = 0;
  size_t drawn = 0;
  for (uint64_t run = 0; run < shown.size(); ++run) {
    const uint32_t end = FrameEnd(run);
    uint64_t expected = platform::FrameHash(
        std::vector<uint16_t>(kNativeWidth * kNativeHeight).data(), kNativeWidth * kNativeHeight);
    while (drawn < frames.size() && frames[drawn].tick < end) ++drawn;
    if (drawn > 0) expected = frames[drawn - 1].hash;
    if (shown[run] != expected && differing++ < 5) {
      ADD_FAILURE() << "run " << run << " (to " << end << " ms): frame differs";
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(drawn, frames.size()) << "the headless game drew frames the core never showed";

  // The log reached the frontend's log, line by line, as the headless game wrote its file; and
  // the file in the frontend's save folder.
  std::string relayed;
  for (const std::string& line : frontend.log) {
    if (line.rfind("log: ", 0) == 0) relayed += line.substr(5) + "\n";
  }
  EXPECT_EQ(relayed, headlessLog + "\n");
  EXPECT_EQ(ReadFile(fs::path(frontend.saveDir) / "tanvek" / "log.txt"), headlessLog);
}

// Unloading in flight ends the game; loading again, or a reset, starts it afresh: the same
// input gives the same frames.
TEST_F(LibretroTest, StartsAfreshOnEachLoadAndReset) {
  const std::vector<Step> steps = {
      {18, Pad(false, false, true, false)}, {21, Held{}}, {30, Pad(false, true, false, false)}};
  Core core(kCoreFile);
  ASSERT_EQ(core.error(), "");
  core.Init();
  ASSERT_TRUE(core.retro_load_game(nullptr));
  const std::vector<uint64_t> first = Play(core, steps, 90);
  core.retro_unload_game();
  frontend.held = Held{};
  ASSERT_TRUE(core.retro_load_game(nullptr));
  const std::vector<uint64_t> second = Play(core, steps, 90);
  frontend.held = Held{};
  core.retro_reset();
  const std::vector<uint64_t> third = Play(core, steps, 90);
  core.retro_unload_game();
  EXPECT_FALSE(frontend.shutdown);
  ASSERT_EQ(first.size(), 90u);
  // The flight changes the picture: a check that the runs are not all one frame.
  EXPECT_NE(first[17], first[89]);
  EXPECT_EQ(second, first);
  EXPECT_EQ(third, first);
}

// The pictures beside the core, else in the frontend's system folder under tanvek/; with
// neither, the core refuses to load and says why, once, through the frontend's message.
TEST_F(LibretroTest, FindsThePicturesOrRefusesToLoad) {
  const fs::path alone = sandbox_.root() / "cores";
  fs::create_directories(alone);
  fs::copy_file(kCoreFile, alone / kCoreFile.filename());
  Core core(alone / kCoreFile.filename());
  ASSERT_EQ(core.error(), "");
  core.Init();
  EXPECT_FALSE(core.retro_load_game(nullptr));
  ASSERT_EQ(frontend.messages.size(), 1u);
  const std::string& message = frontend.messages[0];
  EXPECT_NE(message.find("heli.bmp"), std::string::npos) << message;
  // The core names its folders with forward slashes, on Windows too.
  EXPECT_NE(message.find(alone.generic_string()), std::string::npos) << message;
  EXPECT_NE(message.find(frontend.systemDir + "/tanvek"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;

  const fs::path pictures = fs::path(frontend.systemDir) / "tanvek";
  fs::create_directories(pictures);
  for (const char* name : {"heli.bmp", "font.bmp", "grass.bmp", "explosion.bmp"}) {
    fs::copy_file(kPictureFolder / name, pictures / name);
  }
  ASSERT_TRUE(core.retro_load_game(nullptr));
  for (int run = 0; run < 20; ++run) core.retro_run();
  // The menu is on the screen: not a black picture.
  EXPECT_NE(NativeHash(frontend.frame),
            platform::FrameHash(std::vector<uint16_t>(kNativeWidth * kNativeHeight).data(),
                                kNativeWidth * kNativeHeight));
  core.retro_unload_game();
}

}  // namespace
