// Two real processes: the second start finds the first, raises it, logs its failure and exits.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "shell_fixture.h"

extern char** environ;

namespace shell_test {
namespace {

pid_t StartProbe(const fs::path& folder) {
  std::string program = SHELL_PROBE_PATH;
  std::string argument = folder.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// The exit status of pid, or -1 when it has not ended within the time given.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

class SecondInstanceTest : public ::testing::Test {
 protected:
  // Each probe works in a folder of its own; the two share the sandbox's runtime folder.
  void SetUp() override {
    ASSERT_TRUE(sandbox_.ok());
    for (const char* folder : {"first", "second"}) fs::create_directory(root() / folder);
  }
  void TearDown() override {
    if (first_ > 0 && WaitFor(first_, std::chrono::seconds(0)) == -1) {
      kill(first_, SIGKILL);
      waitpid(first_, nullptr, 0);
    }
  }

  const fs::path& root() const { return sandbox_.root(); }

  test_support::Sandbox sandbox_{"tanvek-instances"};
  pid_t first_ = -1;
};

// The second start in a folder of its own, and in the first one's folder, as the installed game
// always is (its log lies in the player's state folder): either way the second raises the first,
// logs its failure and exits, and the first one's log is whole. In the shared folder the second
// start's lines go beside the running game's log, whose file it leaves alone.
TEST_F(SecondInstanceTest, SecondStartRaisesTheFirstAndFails) {
  const struct {
    const char* what;
    const char* folder;     // the second start's
    const char* secondLog;  // where its lines land
  } cases[] = {
      {"a folder of its own", "second", "log.txt"},
      {"the running game's folder", "first", "log-second-start.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root() / "first");
    fs::create_directory(root() / "first");
    first_ = StartProbe(root() / "first");
    ASSERT_GT(first_, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(root() / "first" / "ready")) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first instance never came up";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fs::remove(root() / "first" / "ready");

    const pid_t second = StartProbe(root() / c.folder);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(second, std::chrono::seconds(20)), 0);
    EXPECT_EQ(ReadFile(root() / c.folder / c.secondLog), "InitInit Failed");
    EXPECT_FALSE(fs::exists(root() / c.folder / "ready"));

    EXPECT_EQ(WaitFor(first_, std::chrono::seconds(20)), 0);
    first_ = -1;
    EXPECT_EQ(ReadFile(root() / "first" / "result.txt"), "raised");
    const std::string log = ReadFile(root() / "first" / "log.txt");
    EXPECT_EQ(log.rfind("InitOpening display...\n", 0), 0u) << log;
    EXPECT_NE(log.find("Standard display\nMain loop stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find('\0'), std::string::npos) << "a gap in the running game's log";
  }
}

}  // namespace
}  // namespace shell_test
