// tanvek --verify on the golden runs, and on recordings damaged or changed from them: the report
// says what each run reached, as the game's own label showed it, and the exit code how it went.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/recording.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

// What each golden run reached: every game's distance, whether the last was still in flight,
// and how the run ended.
struct Reached {
  int games;
  const char* distances;
  const char* best;
  const char* ended;
};
const std::map<std::string, Reached> kReached = {
    {"focus-loss", {1, "6", "6", "quit"}},        {"key-quit", {1, "4 (in flight)", "4", "quit"}},
    {"long-flight", {1, "5005", "5005", "quit"}}, {"pad-flight", {1, "8", "8", "quit"}},
    {"short-crash", {1, "6", "6", "quit"}},       {"two-games", {2, "3 12", "12", "quit"}},
    {"wrap-explosion", {2, "6 6", "6", "quit"}},  {"wrap-flight", {2, "6 13", "13", "quit"}},
};

std::vector<std::string> RunNames() {
  std::vector<std::string> names;
  std::istringstream list(TANVEK_GOLDEN_RUNS);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

fs::path Golden(const std::string& run) { return fs::path(TANVEK_GOLDEN_DIR) / run / "run.rec"; }

struct Verified {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the game to its end however long that takes under a sanitizer (the test's own time limit
// stops a run that hangs), in the working folder, where its log lands.
Verified Verify(const std::vector<std::string>& files) {
  std::string command = Quoted(TANVEK_EXE) + " --verify";
  for (const std::string& file : files) command += " " + Quoted(file);
  command += " >verify-out.txt 2>verify-err.txt </dev/null";
  const int status = std::system(command.c_str());
  Verified result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = test_support::ReadFile("verify-out.txt");
  result.err = test_support::ReadFile("verify-err.txt");
  return result;
}

// The report the golden run should give, its duration as the recording counts it.
std::string Expected(const std::string& run) {
  const fs::path file = Golden(run);
  platform::Recording recording;
  std::string error;
  EXPECT_TRUE(platform::LoadRecording(file.string(), recording, error)) << error;
  const Reached& reached = kReached.at(run);
  char duration[64];
  std::snprintf(duration, sizeof duration, "%" PRIu64 ".%03" PRIu64 " s (%" PRIu64 " passes)",
                recording.Length().milliseconds / 1000, recording.Length().milliseconds % 1000,
                recording.Length().passes);
  return "file: " + file.string() +
         "\nresult: replayed\nformat: " + std::to_string(recording.format) +
         "\nwritten by: not said\n" + "duration: " + duration +
         "\ngames: " + std::to_string(reached.games) + "\ndistances: " + reached.distances +
         "\nbest: " + reached.best + "\nended: " + reached.ended + "\n";
}

// A copy of a golden run's recording with the lines that match dropped.
fs::path Changed(const fs::path& folder, const std::string& run, const std::string& name,
                 const std::vector<std::string>& dropped) {
  std::ifstream in(Golden(run));
  const fs::path path = folder / name;
  std::ofstream out(path);
  for (std::string line; std::getline(in, line);) {
    bool drop = false;
    for (const std::string& gone : dropped) drop = drop || line == gone;
    if (!drop) out << line << "\n";
  }
  return path;
}

TEST(Verify, EveryGoldenRunHasWhatItReached) {
  const std::vector<std::string> runs = RunNames();
  for (const std::string& run : runs) EXPECT_EQ(kReached.count(run), 1u) << run;
  EXPECT_EQ(runs.size(), kReached.size()) << "a run in the table that is no golden run";
}

TEST(Verify, ReportsTheDistancesOfEveryGoldenRun) {
  test_support::Sandbox sandbox("tanvek-verify");
  ASSERT_TRUE(sandbox.ok());
  std::string all;
  std::vector<std::string> files;
  for (const std::string& run : RunNames()) {
    const Verified verified = Verify({Golden(run).string()});
    EXPECT_EQ(verified.exitCode, 0) << run << "\n" << verified.err;
    EXPECT_EQ(verified.err, "") << run;
    EXPECT_EQ(verified.out, Expected(run)) << run;
    // The long flight is left out of the run of all at once, which would double its time.
    if (run == "long-flight") continue;
    all += (all.empty() ? "" : "\n") + verified.out;
    files.push_back(Golden(run).string());
  }
  // Several files at once: the same reports, one after the other.
  const Verified together = Verify(files);
  EXPECT_EQ(together.exitCode, 0) << together.err;
  EXPECT_EQ(together.out, all);
}

TEST(Verify, ANewRecordingNamesItsWriterAndReachesWhatTheGoldenOneDid) {
  test_support::Sandbox sandbox("tanvek-verify");
  ASSERT_TRUE(sandbox.ok());
  const std::string script = (fs::path(TANVEK_GOLDEN_DIR) / "scripts" / "two-games.txt").string();
  const std::string command = Quoted(TANVEK_EXE) + " --headless --script " + Quoted(script) +
                              " --record new.tanvek >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Verified verified = Verify({"new.tanvek"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  std::string expected = Expected("two-games");
  expected.replace(0, expected.find('\n'), "file: new.tanvek");
  const std::string writer = "written by: tanvek " TANVEK_VERSION " ";
  const size_t at = expected.find("written by: not said\n");
  ASSERT_NE(at, std::string::npos);
  // The target follows the version, up to the end of the line.
  const size_t mine = verified.out.find(writer);
  ASSERT_NE(mine, std::string::npos) << verified.out;
  const size_t end = verified.out.find('\n', mine);
  expected.replace(at, std::string("written by: not said").size(),
                   verified.out.substr(mine, end - mine));
  EXPECT_EQ(verified.out, expected);
}

TEST(Verify, RecordingIntoAFolderKeepsEveryRun) {
  test_support::Sandbox sandbox("tanvek-verify");
  ASSERT_TRUE(sandbox.ok());
  const fs::path folder = sandbox.cwd() / "runs";
  fs::create_directory(folder);
  const std::string script = (fs::path(TANVEK_GOLDEN_DIR) / "scripts" / "short-crash.txt").string();
  const std::string command = Quoted(TANVEK_EXE) + " --headless --script " + Quoted(script) +
                              " --record " + Quoted(folder.string()) + " >/dev/null 2>&1";
  // Runs within one second get the same date stamp: the later ones a number after it.
  for (int run = 0; run < 3; ++run) ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.rfind("tanvek-", 0), 0u) << name;
    EXPECT_EQ(entry.path().extension(), ".tanvek") << name;
    files.push_back(entry.path().string());
  }
  ASSERT_EQ(files.size(), 3u);
  const Verified verified = Verify(files);
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  size_t reports = 0;
  for (size_t at = verified.out.find("distances: 6\n"); at != std::string::npos;
       at = verified.out.find("distances: 6\n", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 3u) << verified.out;
}

TEST(Verify, DamagedAndDivergingRecordingsSayWhereInOneLine) {
  test_support::Sandbox sandbox("tanvek-verify");
  ASSERT_TRUE(sandbox.ok());
  const fs::path folder = sandbox.cwd();
  const std::string cut = Changed(folder, "short-crash", "cut.tanvek", {"end"}).string();
  const std::string missing = (folder / "missing.tanvek").string();
  // Without the stylus let go, the helicopter climbs on and crashes elsewhere; without it
  // pressed, no game starts: either way the game's passes no longer match the recording's.
  const std::string held = Changed(folder, "short-crash", "held.tanvek", {"up 155 165"}).string();
  const std::string idle = Changed(folder, "short-crash", "idle.tanvek", {"down 155 165"}).string();
  const std::string good = Golden("two-games").string();
  struct Case {
    std::vector<std::string> files;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{cut}, 2, "tanvek: " + cut + ":12: cut short (no end line)\n"},
      {{missing}, 2, "tanvek: " + missing + ": cannot read: no such file\n"},
      {{held},
       3,
       "tanvek: " + held +
           ": the run left the recording at line 8: it asked for a tick count "
           "where it polled the host\n"},
      {{idle},
       3,
       "tanvek: " + idle +
           ": the run left the recording at line 5: it asked for a tick count "
           "where it polled the host\n"},
      // Each file is reported, and the worst of them gives the exit code.
      {{cut, good}, 2, "tanvek: " + cut + ":12: cut short (no end line)\n"},
      {{held, good, cut},
       3,
       "tanvek: " + held +
           ": the run left the recording at line 8: it asked for a tick count "
           "where it polled the host\ntanvek: " +
           cut + ":12: cut short (no end line)\n"},
  };
  for (const Case& c : cases) {
    const Verified verified = Verify(c.files);
    EXPECT_EQ(verified.exitCode, c.exitCode) << c.files.front();
    EXPECT_EQ(verified.err, c.err);
    for (const std::string& file : c.files) {
      EXPECT_NE(verified.out.find("file: " + file + "\n"), std::string::npos) << file;
    }
    const bool withGood = c.files.size() > 1;
    EXPECT_EQ(verified.out.find("distances: 3 12\n") != std::string::npos, withGood)
        << verified.out;
  }
  // The diverging run is still told as far as it went: its one game, cut off in flight.
  const Verified verified = Verify({held});
  EXPECT_NE(verified.out.find("games: 1\ndistances: 1 (in flight)\n"), std::string::npos)
      << verified.out;
  EXPECT_NE(verified.out.find("ended: diverged\n"), std::string::npos) << verified.out;
}

}  // namespace
