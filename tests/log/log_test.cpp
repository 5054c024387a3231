#include "log/log.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;

// Each test writes log.txt in a private folder of its own.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.ok()); }
  void TearDown() override { CloseLog(); }
  static std::string ReadLog() { return test_support::ReadFile("log.txt"); }

  test_support::Sandbox sandbox_{"tanvek-log"};
};

TEST_F(LogTest, NumbersInSignedDecimal) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"}, {-7, "-7"}, {240, "240"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
  for (const Case& c : cases) {
    LogInt(c.value);
    CloseLog();
    EXPECT_EQ(ReadLog(), c.text) << c.value;
  }
}

TEST_F(LogTest, TextsAreWrittenUnchangedAndConcatenated) {
  LogText("100% sure %d %s");
  LogText("Init");
  LogText("");
  LogText("Init Failed");
  LogInt(-1);
  LogText("\n");
  CloseLog();
  EXPECT_EQ(ReadLog(), "100% sure %d %sInitInit Failed-1\n");
}

TEST_F(LogTest, FirstWriteEmptiesAnExistingLog) {
  std::ofstream("log.txt") << "an earlier run's lines\n";
  LogText("");  // an empty text still opens, and so empties, the file
  CloseLog();
  EXPECT_EQ(ReadLog(), "");

  std::ofstream("log.txt") << "an earlier run's lines\n";
  LogText("Init");
  CloseLog();
  EXPECT_EQ(ReadLog(), "Init");
}

TEST_F(LogTest, WriteAfterCloseStartsAFreshLog) {
  LogText("first");
  CloseLog();
  LogText("second");
  CloseLog();
  EXPECT_EQ(ReadLog(), "second");
}

TEST_F(LogTest, CloseWithoutStreamAndTwiceDoesNothing) {
  CloseLog();
  EXPECT_FALSE(fs::exists("log.txt"));
  LogText("kept");
  CloseLog();
  CloseLog();
  EXPECT_EQ(ReadLog(), "kept");
}

TEST_F(LogTest, UnopenableFileDropsTextsAndRetriesEachCall) {
  fs::create_directory("log.txt");  // a folder cannot be opened for writing, even by root
  testing::internal::CaptureStderr();
  LogText("dropped");
  LogInt(42);
  CloseLog();
  // One warning for the run, however many texts are dropped.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tanvek: cannot write the log log.txt: it is a folder\n");
  EXPECT_TRUE(fs::is_directory("log.txt"));

  fs::remove("log.txt");
  LogText("after");
  LogInt(7);
  CloseLog();
  EXPECT_EQ(ReadLog(), "after7");
}

// What a run in a child process left: how it ended and what it wrote on standard error.
struct ChildRun {
  bool exited = false;  // ended by _exit(0), not by a signal (a hang ends by SIGALRM)
  int signal = 0;
  std::string stderrText;
};

#ifdef _WIN32
// Nothing a Windows file name stands for makes the open wait, so body runs in this process, its
// standard error captured.
ChildRun InChild(const std::function<void()>& body) {
  testing::internal::CaptureStderr();
  body();
  ChildRun run;
  run.exited = true;
  run.stderrText = testing::internal::GetCapturedStderr();
  return run;
}

// A run that found no log has said so, once for the process; an open that succeeds lets the
// next run say it again, as a fresh process would.
void StartAfresh() {
  fs::remove_all("log.txt");
  LogText("");
  CloseLog();
}

// What a case plants, where the host has it; false where it has not.
bool MakeFifo() { return false; }
int OpenReader() { return -1; }
bool MakeNullDevice() { return false; }
bool NothingRead(int) { return true; }
#else
// Runs body in a child process whose standard error goes to a file, so that a call that would
// block for ever ends the child by its alarm instead of hanging the test.
ChildRun InChild(const std::function<void()>& body) {
  const fs::path errors = fs::current_path() / "stderr.txt";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(2);
    alarm(10);
    body();
    _exit(0);
  }
  ChildRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.stderrText = test_support::ReadFile(errors);
  fs::remove(errors);
  return run;
}

// Each run is a process of its own.
void StartAfresh() {}

bool MakeFifo() { return mkfifo("log.txt", 0600) == 0; }
int OpenReader() { return open("log.txt", O_RDONLY | O_NONBLOCK); }
// As /dev/null.
bool MakeNullDevice() { return mknod("log.txt", S_IFCHR | 0600, makedev(1, 3)) == 0; }
// Whether the reader of a FIFO finds nothing written into it; closes it.
bool NothingRead(int reader) {
  char buffer[16];
  const bool nothing = read(reader, buffer, sizeof buffer) <= 0;
  close(reader);
  return nothing;
}
#endif

// A symbolic link, where this user may make one (Windows lets only some users); false otherwise.
bool MakeLink(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

size_t Lines(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

// Another user who can write the current folder plants log.txt as a link to a file of the
// player's, a FIFO, a device or a folder: the log writes none of them, does not wait, and says
// once on standard error which file it could not use and why.
TEST_F(LogTest, OnlyARegularFileIsWritten) {
  const fs::path victim = sandbox_.root() / "players-file";
  struct Case {
    const char* what;
    std::function<bool()> plant;  // false: cannot be set up here (the case is skipped)
    const char* cause;            // in the warning
  };
  int reader = -1;
  const Case cases[] = {
      {"a link to a file",
       [&] {
         std::ofstream(victim) << "the player's data";
         return MakeLink(victim, "log.txt");
       },
       "symbolic link"},
      {"a dangling link", [&] { return MakeLink(sandbox_.root() / "nowhere", "log.txt"); },
       "symbolic link"},
      {"a FIFO nobody reads", MakeFifo, "not a regular file"},
      {"a FIFO with a reader",
       [&] {
         if (!MakeFifo()) return false;
         reader = OpenReader();
         return reader >= 0;
       },
       "FIFO"},
      {"a folder", [] { return fs::create_directory("log.txt"); }, "folder"},
      {"a device", MakeNullDevice, "device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    fs::remove_all("log.txt");
    fs::remove(victim);
    fs::remove(sandbox_.root() / "nowhere");
    if (!c.plant()) {
      std::printf("skipped: %s cannot be made here\n", c.what);
      continue;
    }
    const ChildRun run = InChild([] {
      LogText("Init");
      LogText("Opening display...\n");
      LogInt(240);
      CloseLog();
    });
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(Lines(run.stderrText), 1u) << run.stderrText;
    EXPECT_NE(run.stderrText.find("log.txt"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.cause), std::string::npos) << run.stderrText;
    if (fs::exists(victim)) {
      EXPECT_EQ(test_support::ReadFile(victim), "the player's data");
    }
    EXPECT_FALSE(fs::exists(sandbox_.root() / "nowhere"));
    if (reader >= 0) {
      EXPECT_TRUE(NothingRead(reader)) << "the log was written into the FIFO";
      reader = -1;
    }
  }
  // Once the way is clear, the next run writes its log as usual.
  fs::remove_all("log.txt");
  const ChildRun run = InChild([] {
    LogText("Init");
    CloseLog();
  });
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.stderrText, "");
  EXPECT_EQ(ReadLog(), "Init");
}

// Each text is in the file as soon as it is written, so a crash or a kill keeps the log.
TEST_F(LogTest, WrittenTextsSurviveAKill) {
  LogText("Init");
  LogInt(-7);
  EXPECT_EQ(ReadLog(), "Init-7");
  CloseLog();

#ifdef _WIN32
  GTEST_SKIP() << "a process killed in the middle is a POSIX child here";
#else
  const ChildRun run = InChild([] {
    LogText("InitOpening display...\n");
    LogInt(240);
    raise(SIGKILL);
  });
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_EQ(ReadLog(), "InitOpening display...\n240");
#endif
}

// A second start, while the game runs with its log open in the same folder (always so for the
// installed game, whose log lies in the state folder), must not empty that log: its own lines go
// beside it, to log-second-start.txt, and when that is held as well, nowhere.
TEST_F(LogTest, ALogThatARunningGameHoldsIsLeftAlone) {
  struct Held {
    const char* file;
    std::FILE* stream;
  };
  std::vector<Held> held;
  // A running game holds its log as the log holds it: it has it open.
  auto hold = [&](const char* file, const char* text) {
    std::string path, cause;
    std::FILE* stream = platform::CreateLogFile("log.txt", path, cause);
    ASSERT_NE(stream, nullptr) << cause;
    ASSERT_EQ(path, file);
    std::fputs(text, stream);
    std::fflush(stream);
    held.push_back({file, stream});
  };
  const struct {
    const char* what;
    int running;  // games holding a log
    const char* written;
    const char* warning;
  } cases[] = {
      {"no game running", 0, "log.txt", ""},
      {"a game running", 1, "log-second-start.txt", ""},
      {"a game and its second start running", 2, nullptr,
       "tanvek: cannot write the log log-second-start.txt: it is in use by another run of the "
       "game, as log.txt is\n"},
  };
  const char* kRunning[] = {"the running game's lines", "an earlier second start's lines"};
  const char* kFiles[] = {"log.txt", "log-second-start.txt"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.running; ++i) hold(kFiles[i], kRunning[i]);
    testing::internal::CaptureStderr();
    LogText("Init");
    LogText("Init Failed");
    CloseLog();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    for (const Held& h : held) std::fclose(h.stream);
    held.clear();
    for (int i = 0; i < c.running; ++i) {
      EXPECT_EQ(test_support::ReadFile(kFiles[i]), kRunning[i]) << kFiles[i] << " was touched";
    }
    if (c.written != nullptr) {
      EXPECT_EQ(test_support::ReadFile(c.written), "InitInit Failed") << c.written;
    }
    fs::remove("log.txt");
    fs::remove("log-second-start.txt");
    StartAfresh();
  }
  // Once the game has ended, its log is the next start's again.
  std::ofstream("log.txt") << "an ended game's log";
  LogText("Init");
  CloseLog();
  EXPECT_EQ(ReadLog(), "Init");
  EXPECT_FALSE(fs::exists("log-second-start.txt"));
}

TEST(LogFileName, TheSecondStartsNameGoesBeforeTheExtension) {
  const struct {
    const char* name;
    const char* second;
  } cases[] = {
      {"log.txt", "log-second-start.txt"},     {"log", "log-second-start"},
      {"a.b.txt", "a.b-second-start.txt"},     {".log", ".log-second-start"},
      {"dir.d/log", "dir.d/log-second-start"}, {"dir/.log", "dir/.log-second-start"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SecondStartName(c.name), c.second) << c.name;
}

}  // namespace
