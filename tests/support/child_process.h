// Running another program from a test, with pipes on its standard streams (POSIX). Not named
// process.h, which is a header of the Windows C library that its threads include.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A child process with pipes on stdin, stdout and stderr, and optionally a gate on fd 3.
class Child {
 public:
  Child(const std::vector<std::string>& argv, int gateFd = -1);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The next line of stdout without its line feed; false at end of output or after timeoutMs.
  bool ReadLine(std::string& line, int timeoutMs = 10000);
  void CloseStdin();
  void Kill();  // SIGKILL, as a crash
  // Waits for the exit and returns the exit status (-1 for a signal); collects the rest of
  // stdout and stderr.
  int Wait();
  int pid() const { return pid_; }
  const std::string& Stdout() const { return out_; }
  const std::string& Stderr() const { return err_; }

 private:
  int pid_ = -1;
  int in_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;      // everything read from stdout
  size_t outTaken_ = 0;  // of it, given out by ReadLine
  std::string err_;
  bool waited_ = false;
  int status_ = 0;
};

// The directory of this test executable, where the helper programs are built.
std::filesystem::path BuildDir();

}  // namespace test_support
