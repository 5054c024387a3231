// One instance per user across real processes: the lock, the endpoint, stale endpoints and
// the private directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/recorder.h"
#include "platform/recording.h"
#include "platform/replayer.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform_test::BuildDir;
using platform_test::Child;
using platform_test::CoreTest;
using platform_test::MakeWindow;
using platform_test::SpyDriver;
using platform_test::TempDir;

std::string Probe() { return (BuildDir() / "instance_probe").string(); }

fs::path RuntimeDir() { return std::getenv("XDG_RUNTIME_DIR"); }

// The endpoint sockets in dir.
std::vector<fs::path> Sockets(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".sock") found.push_back(entry.path());
  }
  return found;
}

std::string RunProbe() {
  Child probe({Probe(), "probe"});
  EXPECT_EQ(probe.Wait(), 0) << probe.Stderr();
  return probe.Stdout();
}

// A listening socket bound at path by nobody who holds the lock.
int ListenAt(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  unlink(path.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(listen(fd, 4), 0);
  return fd;
}

constexpr const char* kCreateFailed = "create failed 183\n";  // ERROR_ALREADY_EXISTS

TEST(Instance, SecondProcessFindsTheFirstRaisesItAndCannotCreate) {
  Child holder({Probe(), "hold"});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(line));
  ASSERT_EQ(line, "created");

  EXPECT_EQ(RunProbe(), std::string("found\nraise ok\n") + kCreateFailed);
  ASSERT_TRUE(holder.ReadLine(line));
  EXPECT_EQ(line, "raised");
  holder.CloseStdin();
  EXPECT_EQ(holder.Wait(), 0);
}

// Three starts let go at once, five times over: each time exactly one gets its window.
void ExpectOneOfSimultaneousStarts() {
  for (int round = 0; round < 5; ++round) {
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    std::vector<std::unique_ptr<Child>> starts;
    for (int i = 0; i < 3; ++i) {
      starts.push_back(
          std::make_unique<Child>(std::vector<std::string>{Probe(), "hold", "--gate"}, gate[0]));
    }
    close(gate[0]);
    close(gate[1]);  // all of them go
    int created = 0;
    for (auto& start : starts) {
      std::string line;
      ASSERT_TRUE(start->ReadLine(line));
      if (line == "created") {
        ++created;
      } else if (line != "found") {
        EXPECT_EQ(line, "failed 183");
      }
    }
    EXPECT_EQ(created, 1) << "round " << round;
    for (auto& start : starts) start->Wait();
  }
}

TEST(Instance, TwoStartsAtTheSameMomentGiveOneInstance) { ExpectOneOfSimultaneousStarts(); }

// Whether a run is an instance is its driver's to say. A window's is, and a recording of one;
// a headless run's and a headless replay's are not: beside a running instance they neither look
// for it (FindWindowW finds only their own windows), raise it, nor claim its place, so their
// window is made and nothing of theirs lands in the runtime folder.
class BesideTest : public CoreTest {};

TEST_F(BesideTest, RunsWithoutAWindowAreNoInstance) {
  Child holder({Probe(), "hold"});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(line));
  ASSERT_EQ(line, "created");
  const std::vector<fs::path> sockets = Sockets(RuntimeDir());
  ASSERT_EQ(sockets.size(), 1u);

  SpyDriver window;
  platform::HeadlessDriver headless;
  platform::RecordingDriver recordedWindow(window);
  platform::RecordingDriver recordedHeadless(headless);
  platform::ReplayDriver replayedHeadless(platform::Recording{}, headless, false);
  const struct {
    const char* what;
    platform::Driver* driver;
    bool instance;
  } cases[] = {
      {"a window", &window, true},
      {"a recorded window", &recordedWindow, true},
      {"a headless run", &headless, false},
      {"a recorded headless run", &recordedHeadless, false},
      {"a headless replay", &replayedHeadless, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.driver->SingleInstance(), c.instance);
    if (c.instance) continue;
    platform::ResetCore();
    platform::SetDriver(c.driver);
    EXPECT_EQ(FindWindowW(u"MyClass", u"Tanvek"), nullptr);
    const HWND made = MakeWindow();
    ASSERT_NE(made, nullptr) << "refused with " << GetLastError();
    EXPECT_EQ(FindWindowW(u"MyClass", u"Tanvek"), made) << "its own window is found";
    EXPECT_EQ(Sockets(RuntimeDir()), sockets);
    platform::SetDriver(nullptr);
  }
  // The holder answers a raise before it prints the next line, so one would show by now.
  holder.CloseStdin();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(holder.Stdout(), "created\n") << "a run without a window raised the instance";
}

TEST(Instance, EndpointOfACrashedInstanceDoesNotBlockTheNext) {
  {
    Child holder({Probe(), "hold"});
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line));
    ASSERT_EQ(line, "created");
    holder.Kill();
    holder.Wait();
  }
  const std::vector<fs::path> left = Sockets(RuntimeDir());
  ASSERT_EQ(left.size(), 1u) << "the crashed instance leaves its socket behind";
  EXPECT_EQ(RunProbe(), "none\ncreate ok\n");

  // A socket that accepts while nobody holds the lock is no instance either.
  const int listener = ListenAt(left[0]);
  EXPECT_EQ(RunProbe(), "none\ncreate ok\n");
  close(listener);

  // And whoever starts next is found again.
  Child holder({Probe(), "hold"});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(line));
  ASSERT_EQ(line, "created");
  EXPECT_EQ(RunProbe(), std::string("found\nraise ok\n") + kCreateFailed);
}

TEST(Instance, OnlyTheSameUserIsServed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Child holder({Probe(), "hold"});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(line));
  ASSERT_EQ(line, "created");
  const std::vector<fs::path> sockets = Sockets(RuntimeDir());
  ASSERT_EQ(sockets.size(), 1u);
  // Open the way on purpose, so that only the peer check stands between.
  chmod(RuntimeDir().c_str(), 0711);
  chmod(sockets[0].c_str(), 0777);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, sockets[0].c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(4);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (send(fd, "raise\n", 6, MSG_NOSIGNAL) != 6) _exit(0);  // already closed on us
    // Closed without an answer; the reset says our request was never read.
    char reply[8];
    const ssize_t n = recv(fd, reply, sizeof reply, 0);
    _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : n > 0 ? 5 : 6);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(holder.ReadLine(line, 300)) << "raised for another user: " << line;

  // Closed again: the platform only uses a runtime directory that is private to the user.
  chmod(RuntimeDir().c_str(), 0700);
  EXPECT_EQ(RunProbe(), std::string("found\nraise ok\n") + kCreateFailed);
  ASSERT_TRUE(holder.ReadLine(line));
  EXPECT_EQ(line, "raised");
}

// Without XDG_RUNTIME_DIR the lock and endpoint live in <base>/tanvek-<uid>, used only while
// it is our own directory with mode 0700.
class PrivateDirTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::SetDriver(&driver);
    xdg_ = std::getenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TANVEK_RUNTIME_BASE", base_.path().c_str(), 1);
    private_ = base_.path() / ("tanvek-" + std::to_string(geteuid()));
  }
  void TearDown() override {
    CoreTest::TearDown();
    setenv("XDG_RUNTIME_DIR", xdg_.c_str(), 1);
    unsetenv("TANVEK_RUNTIME_BASE");
  }
  SpyDriver driver;
  TempDir base_{"base"};
  fs::path private_;
  std::string xdg_;
};

TEST_F(PrivateDirTest, CreatedPrivateAndUsedAcrossProcesses) {
  const mode_t old = umask(0077 | 0200);  // even a harsh umask leaves it at 0700
  Child holder({Probe(), "hold"});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(line));
  ASSERT_EQ(line, "created");
  umask(old);
  struct stat st {};
  ASSERT_EQ(lstat(private_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(Sockets(private_).size(), 1u);
  EXPECT_EQ(RunProbe(), std::string("found\nraise ok\n") + kCreateFailed);
}

// A private folder that is not ours alone is left as found, and the game keeps its protection
// through the abstract socket instead, saying so once on stderr in exactly one line.
TEST_F(PrivateDirTest, NotOursAloneFallsBackToTheAbstractSocket) {
  TempDir elsewhere{"elsewhere"};
  struct Case {
    const char* what;
    const char* why;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"open to others", "is open to other users (mode must be 0700)",
       [&] {
         fs::create_directory(private_);
         chmod(private_.c_str(), 0755);
       }},
      {"a symbolic link", "is a symbolic link, not a folder of its own",
       [&] { fs::create_directory_symlink(elsewhere.path(), private_); }},
      {"a file", "is not a folder", [&] { std::ofstream(private_) << "x"; }},
      {"another user's", "belongs to another user",
       [&] {
         fs::create_directory(private_);
         chmod(private_.c_str(), 0700);
         if (chown(private_.c_str(), geteuid() == 0 ? 65534 : geteuid(), -1) != 0) {
           ADD_FAILURE() << "chown";
         }
       }},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's" && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    fs::remove_all(private_);
    c.prepare();
    testing::internal::CaptureStderr();
    EXPECT_NE(MakeWindow(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tanvek: " + private_.string() + " " + c.why +
                  "; single-instance protection goes through an abstract socket instead\n");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    if (fs::is_directory(private_)) {
      EXPECT_TRUE(fs::is_empty(private_));
    }
  }
  struct stat st {};
  ASSERT_EQ(lstat(private_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid() == 0 ? 65534u : geteuid()) << "left as found";
}

// A runtime directory that others can enter, or that is a link, is passed over for the private
// one, so no other user can hold our lock or answer on our socket.
TEST_F(PrivateDirTest, RuntimeDirectoryOpenToOthersIsPassedOver) {
  TempDir shared{"shared"};
  TempDir target{"target"};
  const fs::path link = shared.path() / "link";
  fs::create_directory_symlink(target.path(), link);
  struct Case {
    const char* what;
    fs::path dir;
    mode_t mode;
  };
  const Case cases[] = {
      {"mode 0755", shared.path(), 0755},
      {"mode 0701", shared.path(), 0701},
      {"a symbolic link", link, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ResetCore();
    chmod(shared.path().c_str(), c.mode);
    setenv("XDG_RUNTIME_DIR", c.dir.c_str(), 1);
    ASSERT_NE(MakeWindow(), nullptr);
    EXPECT_TRUE(Sockets(shared.path()).empty());
    EXPECT_TRUE(fs::is_empty(target.path()));
    EXPECT_EQ(Sockets(private_).size(), 1u);
  }
  chmod(shared.path().c_str(), 0700);
}

// Another user who creates <base>/tanvek-<uid> first, as whatever, does not take the protection
// away: the instances meet on an abstract socket instead, which no file can occupy.
TEST_F(PrivateDirTest, PlantedPrivateDirectoryStillGivesOneInstance) {
  TempDir elsewhere{"elsewhere"};
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a folder open to others",
       [&] {
         fs::create_directory(private_);
         chmod(private_.c_str(), 0777);
       }},
      {"a symbolic link", [&] { fs::create_directory_symlink(elsewhere.path(), private_); }},
      {"a file", [&] { std::ofstream(private_) << "x"; }},
      {"another user's folder",
       [&] {
         fs::create_directory(private_);
         chmod(private_.c_str(), 0700);
         if (chown(private_.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
       }},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's folder" && geteuid() != 0) continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(private_);
    c.plant();
    Child holder({Probe(), "hold"});
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line));
    ASSERT_EQ(line, "created");
    EXPECT_EQ(RunProbe(), std::string("found\nraise ok\n") + kCreateFailed);
    ASSERT_TRUE(holder.ReadLine(line));
    EXPECT_EQ(line, "raised");
    holder.CloseStdin();
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_NE(holder.Stderr().find("abstract socket"), std::string::npos) << holder.Stderr();
    EXPECT_NE(holder.Stderr().find(private_.string()), std::string::npos) << holder.Stderr();
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }
}

TEST_F(PrivateDirTest, StartsAtTheSameMomentWithThePlantedDirectoryGiveOneInstance) {
  std::ofstream(private_) << "planted";
  ExpectOneOfSimultaneousStarts();
}

// The abstract socket goes with its process: a crashed instance leaves nothing that keeps the
// next one out. And an instance that started with the directory planted is found by one that
// starts after the planted file is gone and makes the directory itself.
TEST_F(PrivateDirTest, AbstractInstanceEndsWithItsProcessAndIsFoundFromTheDirectory) {
  std::ofstream(private_) << "planted";
  {
    Child holder({Probe(), "hold"});
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line));
    ASSERT_EQ(line, "created");
    holder.Kill();
    holder.Wait();
  }
  EXPECT_EQ(RunProbe(), "none\ncreate ok\n");

  Child holder({Probe(), "hold"});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(line));
  ASSERT_EQ(line, "created");
  fs::remove(private_);
  EXPECT_EQ(RunProbe(), std::string("found\nraise ok\n") + kCreateFailed);
  EXPECT_TRUE(fs::is_directory(private_)) << "the probe used the directory";
  ASSERT_TRUE(holder.ReadLine(line));
  EXPECT_EQ(line, "raised");
}

// The abstract names of the sockets that process pid holds, from the kernel's table.
std::vector<std::string> AbstractNamesOf(int pid) {
  std::vector<std::string> inodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
  }
  std::ifstream table("/proc/net/unix");
  std::vector<std::string> names;
  for (std::string row; std::getline(table, row);) {
    // Num RefCount Protocol Flags Type St Inode Path
    std::istringstream fields(row);
    std::string field[8];
    for (std::string& f : field) fields >> f;
    if (field[7].rfind("@", 0) == 0 &&
        std::find(inodes.begin(), inodes.end(), field[6]) != inodes.end()) {
      names.push_back(field[7].substr(1));
    }
  }
  return names;
}

// Another user who binds the abstract name first is not taken for an instance: we are told,
// and the game runs without protection, never raising or waiting on a stranger.
TEST_F(PrivateDirTest, AbstractNameHeldByAnotherUserIsNotTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::ofstream(private_) << "planted";
  const std::string prefix = "tanvek-" + std::to_string(geteuid()) + "-";
  std::string name;
  {
    Child holder({Probe(), "hold"});
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line));
    ASSERT_EQ(line, "created");
    const std::vector<std::string> names = AbstractNamesOf(holder.pid());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(prefix, 0), 0u) << names[0];
    name = names[0];
    holder.CloseStdin();
    holder.Wait();
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t squatter = fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0)
      _exit(4);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char signal;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  close(ready[0]);

  testing::internal::CaptureStderr();
  EXPECT_EQ(FindWindowW(u"MyClass", u"Tanvek"), nullptr);
  EXPECT_NE(MakeWindow(), nullptr);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("running without single-instance protection"), std::string::npos)
      << warning;
  EXPECT_NE(warning.find("another user"), std::string::npos) << warning;
  kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
}

TEST_F(PrivateDirTest, ResetReleasesLockAndEndpoint) {
  ASSERT_NE(MakeWindow(), nullptr);
  ASSERT_EQ(Sockets(private_).size(), 1u);
  {
    // The probe is served from our own message loop.
    Child probe({Probe(), "probe"});
    std::string out;
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.find("create") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      if (probe.ReadLine(line, 2)) out += line + "\n";
    }
    EXPECT_EQ(out, std::string("found\nraise ok\n") + kCreateFailed);
    EXPECT_EQ(driver.raises, 1);
  }
  platform::ResetCore();
  EXPECT_TRUE(Sockets(private_).empty());
  EXPECT_EQ(RunProbe(), "none\ncreate ok\n");
}

}  // namespace
