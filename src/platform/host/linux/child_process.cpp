#include "platform/host/linux/child_process.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::host {

std::optional<int> RunInChild(const std::function<int()>& work) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const int code = work();
    std::fflush(stdout);
    std::fflush(stderr);
    // exit, not _exit: the log and the outputs the work wrote are flushed and closed as at the
    // end of any run (what this process registered to clean up at exit checks that it is the
    // process that registered it).
    std::exit(code);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return std::nullopt;
}

}  // namespace platform::host
