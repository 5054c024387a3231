// The process entry: reads the host options, picks a driver and calls the game's WinMain.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/text_input.h"
#include "platform/driver.h"
#include "platform/frames.h"
#include "platform/headless/headless_driver.h"
#include "platform/host/output_file.h"
#include "platform/host_options.h"
#include "platform/log_place.h"
#include "platform/recorder.h"
#include "platform/recording.h"
#include "platform/replayer.h"
#include "platform/sdl/sdl_driver.h"
#if defined(__EMSCRIPTEN__)
#include "platform/web/web_driver.h"
#endif
#include "platform/wince.h"

namespace {

// So that a headless run always ends, even when its script never closes the window.
constexpr uint32_t kHeadlessTimeLimit = 10 * 60 * 1000;

// Exit codes of the host program beside the game's own 0.
constexpr int kExitNoWindow = 1;
constexpr int kExitNotWritten = 1;  // an output asked for could not be written in full
constexpr int kExitBadInput = 2;    // a bad option, script, recording or output file
constexpr int kExitReplayDiverged = 3;

void Report(const std::string& text) { std::fprintf(stderr, "tanvek: %s\n", text.c_str()); }

int RunGame(const platform::HostOptions& options) {
  platform::PlaceLog();
  std::u16string commandLine = platform::FromUtf8(options.commandLine);
  return WinMain(platform::ProcessInstance(), nullptr, commandLine.data(), SW_SHOW);
}

// Runs the game over the host's driver, recording or replaying it as the options ask.
int RunOver(platform::Driver& host, const platform::HostOptions& options,
            std::optional<platform::Recording>& recording) {
  std::string error;
  platform::FrameHashWriter hashes;
  if (!options.frameHashes.empty() && !hashes.Open(options.frameHashes, error)) {
    Report(error);
    return kExitBadInput;
  }
  platform::RecordingDriver recorder(host);
  if (!options.record.empty() && !recorder.Open(options.record, error)) {
    Report(error);
    return kExitBadInput;
  }
  // Made now, so that a long run is not played for a picture that could never be kept.
  platform::host::OutputFile screenshot;
  if (!options.screenshot.empty() && !screenshot.Open(options.screenshot, error)) {
    Report(error);
    return kExitBadInput;
  }
  std::optional<platform::ReplayDriver> replayer;
  platform::Driver* driver = &host;
  if (recording) {
    replayer.emplace(std::move(*recording), host, !options.headless);
    driver = &*replayer;
  } else if (!options.record.empty()) {
    driver = &recorder;
  }
  if (!options.frameHashes.empty()) platform::SetFrameObserver(&hashes);
  platform::SetDriver(driver);
  int result = RunGame(options);
  platform::SetDriver(nullptr);
  platform::SetFrameObserver(nullptr);
  if (!hashes.Close(error)) {
    Report(error);
    result = kExitNotWritten;
  }
  if (!recorder.Close(error)) {
    Report(error);
    result = kExitNotWritten;
  }
  if (screenshot.IsOpen() && !platform::SaveLastFrame(screenshot, error)) {
    Report(error);
    result = kExitNotWritten;
  }
  if (replayer && !replayer->Divergence().empty()) {
    Report(platform::InputName(options.replay) + ": " + replayer->Divergence());
    result = kExitReplayDiverged;
  }
  return result;
}

int RunHeadless(const platform::HostOptions& options,
                std::optional<platform::Recording>& recording) {
  platform::HeadlessDriver driver;
  driver.SetTimeLimit(kHeadlessTimeLimit);
  std::string error;
  if (!options.script.empty() && !driver.LoadScript(options.script, error)) {
    Report(error);
    return kExitBadInput;
  }
  if (!driver.LateEvents().empty()) Report(driver.LateEvents());
  if (!options.script.empty()) {
    error = platform::BeyondMaxDuration(options, platform::InputName(options.script),
                                        "a run of up to", driver.LongestRun());
    if (!error.empty()) {
      Report(error);
      return kExitBadInput;
    }
  }
  int result = RunOver(driver, options, recording);
  // A screenshot the script asked for is an output too: the run did not give all it was asked.
  if (driver.ScreenshotFailed() && result == 0) result = kExitNotWritten;
  return result;
}

int RunWindowed(const platform::HostOptions& options,
                std::optional<platform::Recording>& recording) {
  std::string error;
#if defined(__EMSCRIPTEN__)
  // In the browser the page is the window.
  std::unique_ptr<platform::Driver> driver = platform::CreateWebDriver(options, error);
#else
  std::unique_ptr<platform::Driver> driver = platform::CreateSdlDriver(options, error);
#endif
  if (!driver) {
    Report(error + "; use --headless to play without a window");
    return kExitNoWindow;
  }
  return RunOver(*driver, options, recording);
}

}  // namespace

int main(int argc, char** argv) {
  platform::HostOptions options;
  std::string error;
  if (!platform::ParseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tanvek: %s\n%s", error.c_str(), platform::HostUsage().c_str());
    return kExitBadInput;
  }
  if (options.help) {
    std::fputs(platform::HostUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(platform::VersionText().c_str(), stdout);
    return 0;
  }
  // A recording is read whole and checked before anything is shown.
  std::optional<platform::Recording> recording;
  if (!options.replay.empty()) {
    recording.emplace();
    if (!platform::LoadRecording(options.replay, *recording, error)) {
      Report(error);
      return kExitBadInput;
    }
    error = platform::BeyondMaxDuration(options, platform::InputName(options.replay),
                                        "a recording of", recording->Length().milliseconds);
    if (!error.empty()) {
      Report(error);
      return kExitBadInput;
    }
  }
  const int result =
      options.headless ? RunHeadless(options, recording) : RunWindowed(options, recording);
#if defined(__EMSCRIPTEN__)
  // The page's driver hands control back to the page while the game runs, so in the browser
  // main's return reaches no caller: the runtime is ended here, with the game's result.
  std::exit(result);
#else
  return result;
#endif
}
