// The process entry: reads the host options, picks a driver and calls the game's WinMain.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/paths.h"
#include "platform/driver.h"
#include "platform/headless/headless_driver.h"
#include "platform/host_options.h"
#include "platform/log_place.h"
#include "platform/sdl/sdl_driver.h"
#include "platform/wince.h"

namespace {

// So that a headless run always ends, even when its script never closes the window.
constexpr uint32_t kHeadlessTimeLimit = 10 * 60 * 1000;

const char kUsage[] =
    "usage: tanvek [--headless [--script FILE]] [--screenshot FILE] [--scale N] [--fullscreen]"
    " [--help]\n"
    "  --headless         run without a window, on a virtual clock\n"
    "  --script FILE      headless input: events at ticks (see README)\n"
    "  --screenshot FILE  at exit, write the last frame shown, in landscape, as PNG\n"
    "  --scale N          window scale, 1 to 8 (default: the largest that fits, at most 4)\n"
    "  --fullscreen       fill the screen\n";

int RunGame(const platform::HostOptions& options) {
  platform::PlaceLog();
  std::u16string commandLine = platform::FromUtf8(options.commandLine);
  return WinMain(platform::ProcessInstance(), nullptr, commandLine.data(), SW_SHOW);
}

int RunHeadless(const platform::HostOptions& options) {
  platform::HeadlessDriver driver;
  driver.SetTimeLimit(kHeadlessTimeLimit);
  std::string error;
  if (!options.script.empty() && !driver.LoadScript(options.script, error)) {
    std::fprintf(stderr, "tanvek: %s\n", error.c_str());
    return 2;
  }
  platform::SetDriver(&driver);
  const int result = RunGame(options);
  if (!options.screenshot.empty() && !driver.SaveScreenshot(options.screenshot, error)) {
    std::fprintf(stderr, "tanvek: %s\n", error.c_str());
  }
  platform::SetDriver(nullptr);
  return result;
}

int RunWindowed(const platform::HostOptions& options) {
  std::string error;
  std::unique_ptr<platform::Driver> driver = platform::CreateSdlDriver(options, error);
  if (!driver) {
    std::fprintf(stderr, "tanvek: %s; use --headless to play without a window\n", error.c_str());
    return 1;
  }
  platform::SetDriver(driver.get());
  const int result = RunGame(options);
  if (!options.screenshot.empty() &&
      !platform::SaveSdlScreenshot(*driver, options.screenshot, error)) {
    std::fprintf(stderr, "tanvek: %s\n", error.c_str());
  }
  platform::SetDriver(nullptr);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  platform::HostOptions options;
  std::string error;
  if (!platform::ParseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tanvek: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return options.headless ? RunHeadless(options) : RunWindowed(options);
}
