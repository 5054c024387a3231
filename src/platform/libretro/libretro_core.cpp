// The libretro API over the platform core: the frontend loads this library, and each
// retro_run plays one 60th of a second of the game (libretro_driver.h) and shows the last frame
// the game drew, turned to the landscape picture the player reads. The core needs no content,
// keeps no save states (see retro_serialize_size), and sends one second of silence per second.
#include <libretro.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/driver.h"
#include "platform/frames.h"
#include "platform/landscape.h"
#include "platform/libretro/core_folder.h"
#include "platform/libretro/libretro_driver.h"
#include "platform/testing.h"
#include "platform/wince.h"

namespace {

using platform::libretro::FrontendInput;
using platform::libretro::LibretroDriver;

constexpr char kCoreName[] = "Tanvek";
constexpr char kCoreVersion[] = TANVEK_VERSION;
// The pictures the game reads from its own folder.
constexpr const char* kPictures[] = {"heli.bmp", "font.bmp", "grass.bmp", "explosion.bmp"};
constexpr char kPictureFolder[] = "tanvek";
constexpr unsigned kSampleRate = 44100;
constexpr unsigned kSamplesPerFrame = kSampleRate / 60;

retro_environment_t environment = nullptr;
retro_video_refresh_t showFrame = nullptr;
retro_audio_sample_batch_t playSamples = nullptr;
retro_input_poll_t pollInput = nullptr;
retro_input_state_t inputState = nullptr;
retro_log_printf_t frontendLog = nullptr;

std::unique_ptr<LibretroDriver> game;
bool shutdownAsked = false;
std::vector<uint16_t> picture(static_cast<size_t>(platform::libretro::kPictureWidth) *
                              platform::libretro::kPictureHeight);
std::vector<int16_t> silence(2 * kSamplesPerFrame);

// Paths as the frontend and the game spell them, UTF-8.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
#if defined(TANVEK_INSTALLED_PICTURES)
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
#endif

void Log(retro_log_level level, const std::string& text) {
  if (frontendLog != nullptr) {
    frontendLog(level, "%s\n", text.c_str());
  } else {
    std::fprintf(stderr, "tanvek: %s\n", text.c_str());
  }
}

// The game's log file, passed on to the frontend's log line by line as the game writes it.
class LogRelay {
 public:
  void Watch(const std::string& path) {
    path_ = path;
    in_.close();
    read_ = 0;
    pending_.clear();
  }
  void Forward(bool all) {
    if (path_.empty()) return;
    if (!in_.is_open()) {
      in_.open(PathOf(path_), std::ios::binary);
      if (!in_.is_open()) return;
    }
    // Back to where the last read ended, which drops what the stream had buffered: some C++
    // libraries (mingw-w64's, seen under Wine) keep answering end of file from a stream that has
    // met it once, however much the game has written since.
    in_.clear();
    in_.seekg(read_);
    char buffer[4096];
    while (in_.read(buffer, sizeof buffer) || in_.gcount() > 0) {
      pending_.append(buffer, static_cast<size_t>(in_.gcount()));
      read_ += in_.gcount();
    }
    size_t start = 0;
    for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      Log(RETRO_LOG_INFO, "log: " + pending_.substr(start, end - start));
    }
    pending_.erase(0, start);
    if (all && !pending_.empty()) {
      Log(RETRO_LOG_INFO, "log: " + pending_);
      pending_.clear();
    }
  }
  void Stop() {
    Forward(true);
    in_.close();
    path_.clear();
  }

 private:
  std::string path_;
  std::ifstream in_;
  std::streamoff read_ = 0;  // how much of the file has been read
  std::string pending_;
};
LogRelay logRelay;

std::string FrontendFolder(unsigned command) {
  const char* folder = nullptr;
  if (environment == nullptr || !environment(command, &folder) || folder == nullptr ||
      *folder == '\0') {
    return {};
  }
  return folder;
}

bool HoldsPictures(const std::string& folder) {
  if (folder.empty()) return false;
  for (const char* name : kPictures) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathOf(folder + "/" + name), error)) {
      return false;
    }
  }
  return true;
}

// Tells the player through the frontend's messages and its log.
void Refuse(const std::string& text) {
  Log(RETRO_LOG_ERROR, text);
  if (environment != nullptr) {
    const std::string line = "Tanvek: " + text;
    retro_message message{line.c_str(), 600};
    environment(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
  }
}

// The folder the log is kept in: the frontend's save folder, else its system folder, under
// tanvek/; empty when there is neither or it cannot be made.
std::string LogFolder() {
  for (unsigned command :
       {RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY}) {
    const std::string base = FrontendFolder(command);
    if (base.empty()) continue;
    const std::string folder = base + "/" + kPictureFolder;
    if (platform::libretro::MakeFolder(folder)) return folder;
  }
  return {};
}

// Reads the pad and the pointer of the first port.
FrontendInput ReadInput() {
  FrontendInput input;
  if (inputState == nullptr) return input;
  const auto pad = [](unsigned id) { return inputState(0, RETRO_DEVICE_JOYPAD, 0, id) != 0; };
  input.a = pad(RETRO_DEVICE_ID_JOYPAD_A);
  input.b = pad(RETRO_DEVICE_ID_JOYPAD_B);
  input.start = pad(RETRO_DEVICE_ID_JOYPAD_START);
  input.select = pad(RETRO_DEVICE_ID_JOYPAD_SELECT);
  input.pointerPressed =
      inputState(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED) != 0;
  input.pointerX = inputState(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X);
  input.pointerY = inputState(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y);
  return input;
}

// The last frame the game drew, as the landscape picture; black before the first.
void ShowLastFrame() {
  const platform::FrameView frame = platform::LastFrame();
  if (frame.pixels != nullptr && frame.width == platform::libretro::kNativeWidth &&
      frame.height == platform::libretro::kNativeHeight) {
    platform::RotateToLandscape(frame.pixels, frame.width, frame.height, picture.data());
  }
  if (showFrame != nullptr) {
    showFrame(picture.data(), platform::libretro::kPictureWidth, platform::libretro::kPictureHeight,
              platform::libretro::kPictureWidth * sizeof(uint16_t));
  }
}

void EndGame() {
  if (game) {
    game->Stop();
    platform::SetDriver(nullptr);
    game.reset();
  }
  logRelay.Stop();
}

int PlayGame() {
  std::u16string commandLine;
  return WinMain(platform::ProcessInstance(), nullptr, commandLine.data(), SW_SHOW);
}

}  // namespace

RETRO_API void retro_set_environment(retro_environment_t callback) {
  environment = callback;
  bool noContent = true;
  environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noContent);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { showFrame = callback; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) {
  playSamples = callback;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { pollInput = callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { inputState = callback; }

RETRO_API void retro_init(void) {
  retro_log_callback callback{};
  if (environment != nullptr && environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &callback)) {
    frontendLog = callback.log;
  }
}

RETRO_API void retro_deinit(void) {
  EndGame();
  frontendLog = nullptr;
}

RETRO_API unsigned retro_api_version(void) { return RETRO_API_VERSION; }

RETRO_API void retro_get_system_info(retro_system_info* info) {
  *info = retro_system_info{};
  info->library_name = kCoreName;
  info->library_version = kCoreVersion;
  info->valid_extensions = "";
  info->need_fullpath = false;
  info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  *info = retro_system_av_info{};
  info->geometry.base_width = platform::libretro::kPictureWidth;
  info->geometry.base_height = platform::libretro::kPictureHeight;
  info->geometry.max_width = platform::libretro::kPictureWidth;
  info->geometry.max_height = platform::libretro::kPictureHeight;
  info->geometry.aspect_ratio = static_cast<float>(platform::libretro::kPictureWidth) /
                                static_cast<float>(platform::libretro::kPictureHeight);
  info->timing.fps = 60.0;
  info->timing.sample_rate = kSampleRate;
}

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_reset(void) {
  // A fresh start of the game, as quitting and starting it again.
  if (!game) return;
  EndGame();
  retro_load_game(nullptr);
}

RETRO_API bool retro_load_game(const retro_game_info*) {
  EndGame();
  shutdownAsked = false;
  retro_pixel_format format = RETRO_PIXEL_FORMAT_RGB565;
  if (environment == nullptr || !environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    Refuse("the frontend cannot show RGB565 pictures");
    return false;
  }
  static const retro_input_descriptor descriptors[] = {
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Climb"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Climb / New Game"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "New Game"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Quit"},
      {0, 0, 0, 0, nullptr},
  };
  environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS,
              const_cast<retro_input_descriptor*>(descriptors));

  // The pictures: beside the core, else in the frontend's system folder under tanvek/, else
  // (an installed core) where the installed game keeps them.
  const std::string besideCore = platform::libretro::CoreFolder();
  const std::string system = FrontendFolder(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY);
  std::vector<std::string> places;
  if (!besideCore.empty()) places.push_back(besideCore);
  if (!system.empty()) places.push_back(system + "/" + kPictureFolder);
#if defined(TANVEK_INSTALLED_PICTURES)
  if (!besideCore.empty()) {
    const std::string installed =
        Utf8Of((PathOf(besideCore) / TANVEK_INSTALLED_PICTURES).lexically_normal());
    if (installed != besideCore) places.push_back(installed);
  }
#endif
  std::string pictures;
  for (const std::string& place : places) {
    if (HoldsPictures(place)) {
      pictures = place;
      break;
    }
  }
  if (pictures.empty()) {
    std::string named;
    for (const std::string& place : places) {
      named += (named.empty() ? "" : place == places.back() ? " or " : ", ") + place;
    }
    Refuse("the pictures heli.bmp, font.bmp, grass.bmp and explosion.bmp are not in " +
           (named.empty() ? std::string("any folder the core knows") : named));
    return false;
  }

  platform::ResetCore();
  // The game finds its pictures beside its executable: here, in the folder found above.
  platform::SetModulePathForTests(pictures + "/tanvek");
  const std::string logFolder = LogFolder();
  std::string cause;
  if (!logFolder.empty() && platform::libretro::KeepLogInFolder(logFolder, cause)) {
    logRelay.Watch(logFolder + "/log.txt");
  } else {
    cause = logFolder.empty() ? "the frontend names no folder for it" : logFolder + ": " + cause;
    platform::libretro::KeepNoLogFile(cause);
    Log(RETRO_LOG_WARN, "no log file is kept: " + cause);
  }

  game = std::make_unique<LibretroDriver>();
  platform::SetDriver(game.get());
  game->Start(PlayGame);
  logRelay.Forward(false);
  if (!game->Running()) {
    const int result = game->Result();
    EndGame();
    Refuse("the game ended as it started (exit code " + std::to_string(result) + ")");
    return false;
  }
  Log(RETRO_LOG_INFO, "pictures from " + pictures);
  return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game(void) { EndGame(); }

RETRO_API unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }

RETRO_API void retro_run(void) {
  if (pollInput != nullptr) pollInput();
  const FrontendInput input = ReadInput();
  if (game && game->Running()) game->RunFrame(input);
  logRelay.Forward(false);
  ShowLastFrame();
  if (playSamples != nullptr) playSamples(silence.data(), kSamplesPerFrame);
  if ((!game || !game->Running()) && !shutdownAsked && environment != nullptr) {
    // "Quit" ends the core as it ends the game.
    shutdownAsked = true;
    environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
  }
}

// Save states are not offered: a state would have to hold the game's thread in the middle of
// its loop, and one that left out any part of it would not be exact. Size 0 tells the
// frontend there are none.
RETRO_API size_t retro_serialize_size(void) { return 0; }
RETRO_API bool retro_serialize(void*, size_t) { return false; }
RETRO_API bool retro_unserialize(const void*, size_t) { return false; }

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }
