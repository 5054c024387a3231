// A small file system of a test's own (POSIX, Linux): a tmpfs mounted in a mount namespace of a
// child process, so that nothing outside that child ever sees it and it goes with the child. It
// gives the cases a root user cannot otherwise meet: a read-only folder (root writes any folder
// whose mode forbids it) and a full disk.
#pragma once

#ifdef __linux__

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace test_support {

// What WithPrivateTmpfs returns when the tmpfs could not be mounted.
constexpr int kNoPrivateTmpfs = 77;

// Runs body in a child process that sees a fresh tmpfs, mounted with options ("size=64k",
// "ro"), at folder, and returns the child's exit code: body's result, kNoPrivateTmpfs when this
// process may not mount (not root, or no mount namespaces), or -1 when the child did not exit.
inline int WithPrivateTmpfs(const std::filesystem::path& folder, const std::string& options,
                            const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _exit(kNoPrivateTmpfs);
    }
    const bool readOnly = options == "ro";
    if (mount("tanvek-test", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
              readOnly ? "size=64k" : options.c_str()) != 0) {
      _exit(kNoPrivateTmpfs);
    }
    const int result = body();
    std::fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support

#endif
