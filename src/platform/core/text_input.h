// Text files of outside input (recordings, headless scripts), read line by line within bounds.
// A named file is opened as pictures are (host::OpenRegularFileToRead: never waiting on a FIFO,
// refusing a device or a folder); "-" stands for standard input, a stream read to its end. No
// line may be longer than kMaxLineBytes, nor the whole longer than the limit the reader is given,
// so that neither a runaway stream nor a file without line feeds can fill the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// The name messages give an input: the path, or "standard input" for "-".
std::string InputName(const std::string& path);

class TextInput {
 public:
  static constexpr size_t kMaxLineBytes = 4096;

  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();

  // False with "NAME: cannot read: CAUSE" or "NAME: ... too large" when the input cannot be
  // opened, is no regular file, or is larger than maxBytes.
  bool Open(const std::string& path, uint64_t maxBytes, std::string& error);

  // The next line, without its line feed and a carriage return before it. False at the end, and
  // also, with error set ("NAME:LINE: ..." or "NAME: ..."), for a line that is too long, an
  // input that grows past its limit, or a read that fails.
  bool Next(std::string& line, std::string& error);

  // The number of the line Next gave last, from 1.
  int LineNumber() const { return lineNumber_; }
  const std::string& Name() const { return name_; }

 private:
  bool Fill(std::string& error);

  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  std::string name_;
  uint64_t maxBytes_ = 0;
  uint64_t bytesRead_ = 0;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  size_t end_ = 0;
  bool atEnd_ = false;
  int lineNumber_ = 0;
};

}  // namespace platform
