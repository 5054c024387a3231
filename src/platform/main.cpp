// The process entry: reads the host options, picks a driver and calls the game's WinMain.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
#include "platform/testing.h"
#include "platform/verify.h"
#include "platform/video.h"
#if defined(__EMSCRIPTEN__)
#include "platform/web/web_driver.h"
#endif
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include "platform/host/linux/child_process.h"
#endif
#if defined(_WIN32)
#include "platform/host/win32/started_from_explorer.h"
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

#if !defined(__EMSCRIPTEN__)
// A replay watched in a window keeps showing its last frame when it ends, until the player
// closes the window: it never closes by itself in the player's face.
class CloseWatch final : public platform::InputSink {
 public:
  void Take(const platform::HostInput& input) override {
    if (input.kind == platform::HostInput::Kind::Close) closed = true;
  }
  bool closed = false;
};

void HoldLastFrame(platform::Driver& host) {
  CloseWatch watch;
  host.Connect(watch);
  // A hint for whoever started the replay from a terminal. Started from Explorer (a recording
  // dropped on tanvek.exe) what the game says is shown in a box once it ends, when the window
  // the hint is about is gone.
  bool hint = true;
#if defined(_WIN32)
  hint = !platform::win32::StartedFromExplorer();
#endif
  if (hint) Report("the replay has ended; close the window to quit");
  while (!watch.closed) host.Poll();
}
#endif

// --record FOLDER: a new, date-stamped file in it for this run, never one that is there.
std::string RecordingName(const std::string& record) {
  std::error_code ignored;
  if (record == "-" || !std::filesystem::is_directory(record, ignored)) return record;
  const std::time_t now = std::time(nullptr);
  const std::tm when = *std::localtime(&now);
  return platform::DatedRecordingName(record, when, [](const std::string& name) {
    std::error_code unknown;
    return std::filesystem::exists(std::filesystem::symlink_status(name, unknown));
  });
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
  if (!options.record.empty() && !recorder.Open(RecordingName(options.record), error)) {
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
  // The video samples the frames the replay makes the game draw; it plays nothing itself.
  std::optional<platform::VideoDriver> video;
  if (!options.video.empty()) {
    video.emplace(*driver, options.scale != 0 ? options.scale : platform::kDefaultVideoScale);
    if (!video->Open(options.video, error)) {
      Report(error);
      return kExitBadInput;
    }
    driver = &*video;
  }
  if (!options.frameHashes.empty()) platform::SetFrameObserver(&hashes);
  platform::SetDriver(driver);
  int result = RunGame(options);
  platform::SetDriver(nullptr);
  platform::SetFrameObserver(nullptr);
  const bool diverged = replayer && !replayer->Divergence().empty();
  // Where a replay left its recording is said at once, before the window is held open.
  if (diverged) Report(platform::InputName(options.replay) + ": " + replayer->Divergence());
#if !defined(__EMSCRIPTEN__)
  if (replayer && !options.headless && replayer->Ending() != "closed from outside") {
    HoldLastFrame(host);
  }
#endif
  if (video && !video->Close(error)) {
    Report(error);
    result = kExitNotWritten;
  }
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
  if (diverged) result = kExitReplayDiverged;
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

// Replays one recording headless, as fast as it goes, and says what it reached: the distances are
// those the game's own label showed.
platform::VerifyReport VerifyOne(const platform::HostOptions& options, const std::string& file) {
  platform::VerifyReport report;
  report.file = platform::InputName(file);
  platform::Recording recording;
  std::string error;
  if (!platform::LoadRecording(file, recording, error)) {
    report.result = platform::VerifyReport::Result::Damaged;
    report.fault = error;
    return report;
  }
  error = platform::BeyondMaxDuration(options, report.file, "a recording of",
                                      recording.Length().milliseconds);
  if (!error.empty()) {
    report.result = platform::VerifyReport::Result::Damaged;
    report.fault = error;
    return report;
  }
  report.format = recording.format;
  report.writer = recording.writer;
  report.milliseconds = recording.Length().milliseconds;
  report.passes = recording.Length().passes;
  platform::HeadlessDriver host;
  host.SetTimeLimit(kHeadlessTimeLimit);
  platform::ReplayDriver replayer(std::move(recording), host, false);
  platform::GameTally tally;
  platform::SetTextObserver(&tally);
  platform::SetDriver(&replayer);
  RunGame(options);
  platform::SetDriver(nullptr);
  platform::SetTextObserver(nullptr);
  report.distances = tally.Distances();
  report.lastInFlight = tally.InFlight();
  report.ending = replayer.Ending();
  if (!replayer.Divergence().empty()) {
    report.result = platform::VerifyReport::Result::Diverged;
    report.fault = report.file + ": " + replayer.Divergence();
  }
  return report;
}

// Says a report: the fault, if any, on standard error in its one line, the report on standard
// output. The exit code it gives.
int SayReport(const platform::HostOptions& options, const platform::VerifyReport& report) {
  if (report.result != platform::VerifyReport::Result::Replayed) Report(report.fault);
  const std::string text =
      options.json ? platform::VerifyJson(report) : platform::VerifyText(report);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  switch (report.result) {
    case platform::VerifyReport::Result::Damaged:
      return kExitBadInput;
    case platform::VerifyReport::Result::Diverged:
      return kExitReplayDiverged;
    case platform::VerifyReport::Result::Replayed:
      break;
  }
  return 0;
}

// --verify: a report for each file in turn; the exit code is the worst of theirs.
int RunVerify(const platform::HostOptions& options) {
  int result = 0;
  bool gameRan = false;
  for (const std::string& file : options.files) {
    // Reports in text are set apart by an empty line.
    if (!options.json && &file != &options.files.front()) std::fputc('\n', stdout);
    const auto verify = [&] { return SayReport(options, VerifyOne(options, file)); };
    std::optional<int> code;
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    // The game keeps state from one run to the next (the ticks of its last step and explosion
    // picture), so with several files each is replayed in a process of its own, which starts
    // from this one's state before any game ran: every report is the one that file gives alone.
    if (options.files.size() > 1) {
      code = platform::host::RunInChild(verify);
      if (code && *code < 0) {
        platform::VerifyReport report;
        report.file = platform::InputName(file);
        report.result = platform::VerifyReport::Result::Damaged;
        report.fault = report.file + ": its replay ended by signal " + std::to_string(-*code);
        code = SayReport(options, report);
      }
    }
#endif
    if (!code) {
      // Here each replay starts from the platform's state at start-up, the game's from where
      // the run before left it.
      if (gameRan) platform::ResetCore();
      gameRan = true;
      code = verify();
    }
    result = std::max(result, *code);
  }
  return result;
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
  if (options.verify) return RunVerify(options);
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
