/*
 * Runs a program through posix_spawn and talks to it over three pipes. ReadLine and Wait append
 * stdout to the same buffer, so lines already given out stay in it; stderr is collected by Wait
 * alone. Wait also closes stdin, drains both outputs and reaps the child, keeping the status for
 * later calls. The destructor kills and reaps a child not yet waited for.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace test_support {

Child::Child(const std::vector<std::string>& argv, int gateFd) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies, so the child keeps these but not the parent's pipe
  // ends.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (gateFd >= 0) posix_spawn_file_actions_adddup2(&actions, gateFd, 3);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end of the output pipes, reading them would never reach end of
  // file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  outFd_ = out[0];
  errFd_ = err[0];
}

Child::~Child() {
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGKILL);
    Wait();
  }
  if (in_ >= 0) close(in_);
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool Child::ReadLine(std::string& line, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // With "a\nb\n" buffered, the first call gives "a" and moves outTaken_ to 2, where the next
    // search starts.
    const size_t end = out_.find('\n', outTaken_);
    if (end != std::string::npos) {
      line = out_.substr(outTaken_, end - outTaken_);
      outTaken_ = end + 1;
      return true;
    }
    if (outFd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{outFd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(outFd_, buffer, sizeof buffer);
    if (n <= 0) {
      close(outFd_);
      outFd_ = -1;
    } else {
      out_.append(buffer, static_cast<size_t>(n));
    }
  }
}

void Child::CloseStdin() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Child::Kill() {
  // Once reaped, the pid may belong to another process.
  if (pid_ > 0 && !waited_) kill(pid_, SIGKILL);
}

int Child::Wait() {
  if (waited_) return status_;
  // A child that reads stdin to its end could not finish otherwise.
  CloseStdin();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Draining comes before waitpid, since a child blocked on a full pipe would never exit.
  while (outFd_ >= 0 || errFd_ >= 0) {
    // poll skips a negative descriptor and leaves its revents 0.
    pollfd p[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "child did not finish";
      kill(pid_, SIGKILL);
      break;
    }
    // Waking each second lets the deadline be checked while the child is silent.
    if (poll(p, 2, 1000) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd_ : errFd_;
      if (fd < 0 || p[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fd);
        fd = -1;
      } else {
        (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  if (pid_ > 0) waitpid(pid_, &status, 0);
  waited_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

std::filesystem::path BuildDir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path();
}

}  // namespace test_support
