// Text files of outside input (recordings, headless scripts), read line by line within bounds,
// and the words of their lines, read by one set of rules that the host options share.
//
// A named file is opened as pictures are (host::OpenRegularFileToRead: never waiting on a FIFO,
// refusing a device or a folder); "-" stands for standard input, a stream read to its end. No
// line may be longer than kMaxLineBytes, nor the whole longer than the limit the reader is given,
// so that neither a runaway stream nor a file without line feeds can fill the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Words are separated by blanks: spaces and tabs. Every other byte belongs to a word.
bool IsBlank(char c);

// The words of a line, in order; none for a blank line.
std::vector<std::string> SplitWords(std::string_view line);

// What follows the first count words of a line and the blanks after them, without the blanks at
// its end: the rest of a line taken whole (a file name with blanks in it). Empty when the line
// has no more than count words.
std::string_view AfterWords(std::string_view line, size_t count);

// A whole number from 0 to limit: decimal digits alone, no sign, no blank, leading zeros allowed.
// Base 16 takes hexadecimal digits, in either case, the same way (a prefix is the caller's).
bool ParseUnsigned(std::string_view text, uint64_t limit, uint64_t& value, int base = 10);

// A coordinate, in the range of a signed 32-bit number: decimal digits, after a minus sign for
// one below zero.
bool ParseCoordinate(std::string_view text, int32_t& value);

// The longest part of a text that a message repeats, in bytes of the text.
constexpr size_t kShownBytes = 80;

// A text as a message repeats it: printable ASCII as it stands, a backslash doubled, every other
// byte as \xnn (two small hexadecimal digits), and no more than kShownBytes of the text, then
// "...". So an escape sequence, a NUL byte, a byte of UTF-8 or a megabyte of junk reaches the
// terminal as harmless text of a bounded length, and the text can be read back from it.
std::string Shown(std::string_view text);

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
