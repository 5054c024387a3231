// How fast the core plays: frames per second of retro_run over a flight, through a minimal
// frontend (dlopen, the callbacks, a scratch save folder). Prints the figure; asserts nothing.
//   libretro_bench [CORE] [FRAMES]
#include <dlfcn.h>
#include <libretro.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Environment hands the core a pointer into this string, so main sets it before registering the
// callbacks and leaves it unchanged until the core is closed.
std::string saveDir;
// Main's loop counts with this variable and InputState reads it, so the scripted input depends on
// the run's number and not on the clock.
unsigned frame = 0;

bool Environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
      *static_cast<const char**>(data) = saveDir.c_str();
      return true;
    // Accepted without reading data. A shutdown request is only acknowledged: the loop in main
    // still plays all its frames.
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SHUTDOWN:
      return true;
    default:
      return false;
  }
}

// "New Game" by Start, then B held for half a second in every second.
int16_t InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
  // Down for frames 18, 19 and 20 of each 600, which is once in ten seconds at 60 frames per
  // second.
  if (id == RETRO_DEVICE_ID_JOYPAD_START) return frame % 600 >= 18 && frame % 600 < 21;
  if (id == RETRO_DEVICE_ID_JOYPAD_B) return frame % 60 < 30;
  return 0;
}

// Ends the process when the symbol is missing, so callers can call the result at once without a
// null check.
template <typename F>
F Find(void* core, const char* name) {
  auto function = reinterpret_cast<F>(dlsym(core, name));
  if (function == nullptr) {
    std::fprintf(stderr, "libretro_bench: the core has no %s\n", name);
    std::exit(1);
  }
  return function;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : TANVEK_CORE;
  const unsigned frames = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 3600;
  void* core = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (core == nullptr) {
    std::fprintf(stderr, "libretro_bench: %s\n", dlerror());
    return 1;
  }
  // mkdtemp overwrites the six X's in place, so the path has to be a writable string of our own.
  std::string pattern = (std::filesystem::temp_directory_path() / "libretro-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("libretro_bench: mkdtemp");
    return 1;
  }
  saveDir = pattern;

  // The environment and the other callbacks are in place before retro_init, because the core may
  // call them from then on.
  Find<void (*)(retro_environment_t)>(core, "retro_set_environment")(Environment);
  Find<void (*)(retro_video_refresh_t)>(
      core, "retro_set_video_refresh")([](const void*, unsigned, unsigned, size_t) {});
  // Returning count tells the core that the whole batch was taken.
  Find<void (*)(retro_audio_sample_batch_t)>(
      core, "retro_set_audio_sample_batch")([](const int16_t*, size_t count) { return count; });
  Find<void (*)(retro_input_poll_t)>(core, "retro_set_input_poll")([] {});
  Find<void (*)(retro_input_state_t)>(core, "retro_set_input_state")(InputState);
  Find<void (*)()>(core, "retro_init")();
  if (!Find<bool (*)(const retro_game_info*)>(core, "retro_load_game")(nullptr)) {
    std::fprintf(stderr, "libretro_bench: the core did not load\n");
    return 1;
  }
  // Looked up before the clock starts, so the symbol search is not part of the measured time.
  auto run = Find<void (*)()>(core, "retro_run");
  const auto start = std::chrono::steady_clock::now();
  for (frame = 0; frame < frames; ++frame) run();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  Find<void (*)()>(core, "retro_unload_game")();
  Find<void (*)()>(core, "retro_deinit")();
  dlclose(core);
  // With an error_code remove_all reports a failed clean-up instead of throwing, and the figure is
  // still printed.
  std::error_code error;
  std::filesystem::remove_all(saveDir, error);

  // For example, 3600 frames in 2 seconds are 1800 per second, 30 times real time.
  const double perSecond = frames / took.count();
  std::printf("%u frames in %.3f s: %.0f frames per second, %.1f times real time\n", frames,
              took.count(), perSecond, perSecond / 60.0);
  return 0;
}
