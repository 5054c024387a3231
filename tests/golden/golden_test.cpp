// The golden runs: committed recordings replayed through the real game in the headless driver,
// frame by frame against the frames, log and exit code they gave when they were made.
//
// Each run is a folder under tests/golden holding
//   run.rec      the recording
//   frames.txt   the frames it gave: their count, a 64-bit digest of all their hashes in order,
//                then one line per stretch of equal consecutive frames: its length and the low
//                32 bits of its frames' hash
//   log.txt      the log it wrote
//   frame-N.png  a few of its frames as the player sees them, for review and for comparing
//
//   golden_test                       the tests: one for each folder named in the build
//   golden_test --regenerate FOLDER   replays FOLDER/run.rec and writes the rest anew
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "platform/frames.h"
#include "platform/headless/headless_driver.h"
#include "platform/landscape.h"
#include "platform/recording.h"
#include "platform/replayer.h"
#include "platform/testing.h"
#include "platform/wince.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFramesVersion[] = "tanvek-frames 1";
// Folds one frame's hash into the digest of a whole run.
uint64_t Fold(uint64_t digest, uint64_t hash) {
  digest = (digest ^ hash) * 0x100000001B3ull;
  return digest ^ (digest >> 29);
}

struct Stretch {
  uint64_t length;
  uint32_t hash;  // low 32 bits
};

struct Frames {
  uint64_t count = 0;
  uint64_t digest = 0;
  std::vector<Stretch> stretches;
};

bool ReadFrames(const fs::path& path, Frames& frames, std::string& error) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != kFramesVersion) {
    error = path.string() + ": not a frames file of version 1";
    return false;
  }
  int number = 1;
  bool sawCount = false;
  bool sawDigest = false;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    bool ok = true;
    if (first == "frames") {
      ok = static_cast<bool>(words >> frames.count);
      sawCount = true;
    } else if (first == "digest") {
      ok = static_cast<bool>(words >> std::hex >> frames.digest);
      sawDigest = true;
    } else {
      Stretch stretch{};
      std::istringstream whole(line);
      ok = static_cast<bool>(whole >> stretch.length >> std::hex >> stretch.hash) &&
           stretch.length > 0;
      frames.stretches.push_back(stretch);
    }
    if (!ok) {
      error = path.string() + ":" + std::to_string(number) + ": bad line";
      return false;
    }
  }
  if (!sawCount || !sawDigest) {
    error = path.string() + ": no frames or digest line";
    return false;
  }
  return true;
}

// Replays a recording through the real game in this process (once per process: the game keeps
// process-wide state). The log lands in the working folder.
struct Replay {
  int exitCode = -1;
  std::string divergence;
};

Replay ReplayHere(const fs::path& recordingPath, platform::FrameObserver& observer,
                  std::string& error) {
  Replay result;
  platform::Recording recording;
  if (!platform::LoadRecording(recordingPath.string(), recording, error)) return result;
  platform::SetModulePathForTests(TANVEK_EXE);
  platform::HeadlessDriver host;
  platform::ReplayDriver replay(std::move(recording), host, false);
  platform::SetDriver(&replay);
  platform::SetFrameObserver(&observer);
  std::u16string commandLine;
  result.exitCode = WinMain(platform::ProcessInstance(), nullptr, commandLine.data(), SW_SHOW);
  platform::SetFrameObserver(nullptr);
  platform::SetDriver(nullptr);
  result.divergence = replay.Divergence();
  return result;
}

// Compares each frame with the expected ones as they come; notes the first that differs and
// keeps it as a picture.
class Checker : public platform::FrameObserver {
 public:
  Checker(const Frames& expected, fs::path failures, std::vector<uint64_t> samples)
      : expected_(expected), failures_(std::move(failures)), samples_(std::move(samples)) {}

  void OnFrame(uint64_t index, uint32_t tick, const platform::FrameView& frame) override {
    const uint64_t hash = hasher_.Hash(frame);
    digest_ = Fold(digest_, hash);
    count_ = index + 1;
    bool same = stretch_ < expected_.stretches.size() &&
                static_cast<uint32_t>(hash) == expected_.stretches[stretch_].hash;
    if (same && ++inStretch_ == expected_.stretches[stretch_].length) {
      ++stretch_;
      inStretch_ = 0;
    }
    if (firstDifference_) {
      // After the first difference, also keep the actual frame at the next sampled index.
      if (!sampleSaved_ && index == nextSample_) {
        Save(frame, "actual-" + std::to_string(index) + ".png");
        sampleSaved_ = true;
      }
      return;
    }
    if (same) return;
    firstDifference_ = index;
    firstTick_ = tick;
    Save(frame, "actual-" + std::to_string(index) + ".png");
    for (uint64_t sample : samples_) {
      if (sample >= index) {
        nextSample_ = sample;
        break;
      }
    }
    if (nextSample_ == index) sampleSaved_ = true;
  }

  uint64_t Count() const { return count_; }
  uint64_t Digest() const { return digest_; }
  const std::optional<uint64_t>& FirstDifference() const { return firstDifference_; }
  uint32_t FirstTick() const { return firstTick_; }
  std::optional<uint64_t> NextSample() const {
    if (!firstDifference_ || nextSample_ == UINT64_MAX) return std::nullopt;
    return nextSample_;
  }

 private:
  void Save(const platform::FrameView& frame, const std::string& name) {
    std::error_code ignored;
    fs::create_directories(failures_, ignored);
    std::string error;
    if (!platform::WriteLandscapePng((failures_ / name).string(), frame.pixels, frame.width,
                                     frame.height, error)) {
      std::cerr << error << "\n";
    }
  }

  const Frames& expected_;
  fs::path failures_;
  std::vector<uint64_t> samples_;
  platform::FrameHasher hasher_;
  uint64_t digest_ = 0;
  uint64_t count_ = 0;
  size_t stretch_ = 0;
  uint64_t inStretch_ = 0;
  std::optional<uint64_t> firstDifference_;
  uint32_t firstTick_ = 0;
  uint64_t nextSample_ = UINT64_MAX;
  bool sampleSaved_ = false;
};

// The frame indices of the pictures kept beside a run: the first of the middle stretch of equal
// frames, and the last frame of all, where the run has ended.
std::vector<uint64_t> SampleIndices(const Frames& frames) {
  uint64_t start = 0;
  for (size_t i = 0; i < frames.stretches.size() / 2; ++i) start += frames.stretches[i].length;
  if (frames.count == 0) return {};
  return {start, frames.count - 1};
}

std::vector<uint64_t> SampleFilesIn(const fs::path& folder) {
  std::vector<uint64_t> indices;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("frame-", 0) == 0 && entry.path().extension() == ".png") {
      indices.push_back(std::stoull(name.substr(6)));
    }
  }
  std::sort(indices.begin(), indices.end());
  return indices;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, ReplaysToTheSameFramesLogAndExitCode) {
  const fs::path folder = fs::path(TANVEK_GOLDEN_DIR) / GetParam();
  Frames expected;
  std::string error;
  ASSERT_TRUE(ReadFrames(folder / "frames.txt", expected, error)) << error;
  ASSERT_TRUE(fs::is_regular_file(folder / "log.txt")) << "no expected log in " << folder;
  const std::string expectedLog = test_support::ReadFile(folder / "log.txt");
  const fs::path failures = fs::path(TANVEK_FAILURES_DIR) / GetParam();
  std::error_code ignored;
  fs::remove_all(failures, ignored);

  test_support::Sandbox sandbox("tanvek-golden");
  ASSERT_TRUE(sandbox.ok());
  Checker checker(expected, failures, SampleFilesIn(folder));
  const Replay replay = ReplayHere(folder / "run.rec", checker, error);
  ASSERT_TRUE(error.empty()) << error;
  const std::string log = test_support::ReadFile(sandbox.cwd() / "log.txt");

  EXPECT_EQ(replay.divergence, "");
  EXPECT_EQ(replay.exitCode, 0);
  EXPECT_EQ(log, expectedLog);
  if (checker.FirstDifference()) {
    const uint64_t index = *checker.FirstDifference();
    std::string saved = (failures / ("actual-" + std::to_string(index) + ".png")).string();
    if (const auto sample = checker.NextSample()) {
      const std::string name = "frame-" + std::to_string(*sample) + ".png";
      fs::copy_file(folder / name, failures / ("expected-" + std::to_string(*sample) + ".png"),
                    fs::copy_options::overwrite_existing, ignored);
      saved += ", and the next kept frame, " + std::to_string(*sample) + ", as expected-" +
               std::to_string(*sample) + ".png and actual-" + std::to_string(*sample) + ".png";
    }
    ADD_FAILURE() << "frame " << index << " (tick " << checker.FirstTick()
                  << ") is the first that differs; saved as " << saved;
  }
  EXPECT_EQ(checker.Count(), expected.count) << "frames presented";
  EXPECT_EQ(checker.Digest(), expected.digest) << "the digest of all frames";
}

std::vector<std::string> RunNames() {
  std::vector<std::string> names;
  std::istringstream list(TANVEK_GOLDEN_RUNS);
  std::string name;
  while (std::getline(list, name, ',')) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRun, ::testing::ValuesIn(RunNames()),
                         [](const ::testing::TestParamInfo<std::string>& run) {
                           std::string name = run.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Regeneration: the frames, log and pictures of a run, written anew from its recording.
class Collector : public platform::FrameObserver {
 public:
  void OnFrame(uint64_t index, uint32_t tick, const platform::FrameView& frame) override {
    (void)tick;
    const uint64_t hash = hasher_.Hash(frame);
    frames.digest = Fold(frames.digest, hash);
    frames.count = index + 1;
    const uint32_t low = static_cast<uint32_t>(hash);
    if (!frames.stretches.empty() && frames.stretches.back().hash == low && hash == last_) {
      ++frames.stretches.back().length;
    } else {
      frames.stretches.push_back(Stretch{1, low});
    }
    last_ = hash;
    for (uint64_t sample : samples) {
      if (sample == index) {
        std::string error;
        const std::string path = (folder / ("frame-" + std::to_string(index) + ".png")).string();
        if (!platform::WriteLandscapePng(path, frame.pixels, frame.width, frame.height, error)) {
          std::cerr << error << "\n";
        }
      }
    }
  }
  Frames frames;
  std::vector<uint64_t> samples;
  fs::path folder;

 private:
  platform::FrameHasher hasher_;
  uint64_t last_ = 0;
};

int Regenerate(const fs::path& given, bool pictures) {
  const fs::path folder = fs::absolute(given);
  test_support::Sandbox sandbox("tanvek-golden");
  if (!sandbox.ok()) return 1;
  Collector collector;
  collector.folder = folder;
  std::string error;
  if (pictures) {
    // The second pass: the pictures of the frames the first one chose.
    Frames frames;
    if (!ReadFrames(folder / "frames.txt", frames, error)) {
      std::cerr << error << "\n";
      return 1;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("frame-", 0) == 0) fs::remove(entry.path());
    }
    collector.samples = SampleIndices(frames);
  }
  const Replay replay = ReplayHere(folder / "run.rec", collector, error);
  if (!error.empty() || !replay.divergence.empty() || replay.exitCode != 0) {
    std::cerr << folder.string() << ": " << error << replay.divergence << "\n";
    return 1;
  }
  if (pictures) return 0;
  std::ofstream out(folder / "frames.txt");
  out << kFramesVersion << "\n";
  out << "# " << collector.frames.stretches.size()
      << " stretches of equal frames: length, low 32 bits of the hash\n";
  out << "frames " << collector.frames.count << "\n";
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016" PRIx64, collector.frames.digest);
  out << "digest " << digest << "\n";
  for (const Stretch& stretch : collector.frames.stretches) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08" PRIx32, stretch.hash);
    out << stretch.length << " " << hash << "\n";
  }
  fs::copy_file(sandbox.cwd() / "log.txt", folder / "log.txt",
                fs::copy_options::overwrite_existing);
  std::cout << folder.filename().string() << ": " << collector.frames.count << " frames, "
            << collector.frames.stretches.size() << " stretches\n";
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 &&
      (std::string(argv[1]) == "--regenerate" || std::string(argv[1]) == "--pictures")) {
    return Regenerate(argv[2], std::string(argv[1]) == "--pictures");
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
