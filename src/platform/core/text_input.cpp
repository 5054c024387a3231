/*
 * Reads bounded text input line by line and takes the lines apart. TextInput::Open must succeed
 * before Next can yield a line; Next looks for a line feed in the buffer and calls Fill when it
 * finds none. Fill moves the unread bytes to the front and reads another chunk behind them,
 * counting against the limit given to Open. The free functions hold no state: they split lines
 * into words, turn words into numbers and make text fit for a message, and the two parsers leave
 * their output untouched when they refuse.
 */
#include "platform/core/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/host.h"

namespace platform {

namespace {

constexpr size_t kChunk = 64 * 1024;

std::string OpenCause(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_BAD_FILE_TYPE:
      return "not a regular file";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "out of memory";
    default:
      return "it cannot be opened";
  }
}

std::string TooLarge(const std::string& name, uint64_t maxBytes) {
  return name + ": too large: more than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

namespace {

// The offset of the first byte at or after from that is not a blank.
size_t SkipBlanks(std::string_view line, size_t from) {
  while (from < line.size() && IsBlank(line[from])) ++from;
  return from;
}

// The offset after the word that starts at from.
size_t SkipWord(std::string_view line, size_t from) {
  while (from < line.size() && !IsBlank(line[from])) ++from;
  return from;
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  // At the loop test, at stands on the start of a word or at the end of the line, so trailing
  // blanks add no empty word.
  for (size_t at = SkipBlanks(line, 0); at < line.size(); at = SkipBlanks(line, at)) {
    const size_t end = SkipWord(line, at);
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string_view AfterWords(std::string_view line, size_t count) {
  size_t at = SkipBlanks(line, 0);
  // Each step passes one word and the blanks behind it. For "load  my file " and a count of 1, at
  // stops on the "m", and the result is "my file".
  for (size_t k = 0; k < count && at < line.size(); ++k) at = SkipBlanks(line, SkipWord(line, at));
  size_t end = line.size();
  while (end > at && IsBlank(line[end - 1])) --end;
  return line.substr(at, end - at);
}

bool ParseUnsigned(std::string_view text, uint64_t limit, uint64_t& value, int base) {
  if (text.empty()) return false;
  const auto radix = static_cast<uint64_t>(base);
  uint64_t result = 0;
  for (char c : text) {
    // Starting at radix makes a character that is no digit fail the test below, as does a letter
    // too large for the base: "a" is 10, refused in base 10.
    uint64_t digit = radix;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A' + 10);
    }
    if (digit >= radix) return false;
    // Tests result * radix + digit against limit without computing it, so nothing overflows. With
    // limit 255 in base 10, after 25 a 5 passes (25 is not above 250 / 10), but a 6 fails (25 is
    // above 249 / 10 = 24). The digit is compared first because limit - digit would wrap below
    // zero.
    if (digit > limit || result > (limit - digit) / radix) return false;
    result = result * radix + digit;
  }
  value = result;
  return true;
}

bool ParseCoordinate(std::string_view text, int32_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  // The range has one more value below zero: 2147483648 is accepted only behind a minus sign. A
  // second minus, or a minus alone, is refused by ParseUnsigned.
  if (!ParseUnsigned(negative ? text.substr(1) : text,
                     negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1, magnitude)) {
    return false;
  }
  // Negated in 64 bits, since a magnitude of 2^31 does not fit an int32_t before its sign is
  // applied.
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                        : static_cast<int64_t>(magnitude));
  return true;
}

std::string Shown(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const size_t shown = std::min(text.size(), kShownBytes);
  std::string out;
  out.reserve(shown + 3);
  for (size_t i = 0; i < shown; ++i) {
    // Unsigned, so that a byte from 0x80 up gives table indexes from 0 to 15 below instead of
    // negative ones.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
    }
  }
  if (text.size() > shown) out += "...";
  return out;
}

std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

TextInput::~TextInput() {
  // Standard input belongs to the process and stays open; a named file is closed here, also after
  // Open refused it for its size.
  if (ownsFile_ && file_ != nullptr) std::fclose(file_);
}

bool TextInput::Open(const std::string& path, uint64_t maxBytes, std::string& error) {
  name_ = InputName(path);
  maxBytes_ = maxBytes;
  if (path == "-") {
    file_ = stdin;
    ownsFile_ = false;
    return true;
  }
  int64_t size = 0;
  DWORD code = ERROR_OPEN_FAILED;
  file_ = host::OpenRegularFileToRead(path, size, code);
  if (file_ == nullptr) {
    error = name_ + ": cannot read: " + OpenCause(code);
    return false;
  }
  ownsFile_ = true;
  // An early refusal by the size reported at opening. Fill counts the bytes really read, which
  // covers standard input and a file that grows meanwhile.
  if (size > 0 && static_cast<uint64_t>(size) > maxBytes) {
    error = TooLarge(name_, maxBytes);
    return false;
  }
  return true;
}

// Called by Next with no more than kMaxLineBytes + 1 unread bytes, which keeps the buffer within
// that plus one chunk. Moving the bytes invalidates offsets taken before the call.
bool TextInput::Fill(std::string& error) {
  // Keep the unread part, at the front.
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < end_ + kChunk) buffer_.resize(end_ + kChunk);
  const size_t got = std::fread(buffer_.data() + end_, 1, kChunk, file_);
  end_ += got;
  bytesRead_ += got;
  // Exactly maxBytes_ bytes are still accepted. The count covers the whole input, not just what
  // the buffer holds.
  if (bytesRead_ > maxBytes_) {
    error = TooLarge(name_, maxBytes_);
    return false;
  }
  // fread returns less than it was asked for only at the end of the input or on an error, and
  // ferror tells the two apart.
  if (got < kChunk) {
    if (std::ferror(file_)) {
      error = name_ + ": cannot read: " + std::strerror(errno);
      return false;
    }
    atEnd_ = true;
  }
  return true;
}

bool TextInput::Next(std::string& line, std::string& error) {
  if (file_ == nullptr) return false;
  // Marks where the search resumes, so bytes already searched for a line feed are not searched
  // again after a Fill.
  size_t scanned = begin_;
  while (true) {
    const char* start = buffer_.data() + scanned;
    const void* feed = scanned < end_ ? std::memchr(start, '\n', end_ - scanned) : nullptr;
    // At the end of the input, leftover bytes without a line feed still make a last line. Input
    // that ends in a line feed yields no extra empty line.
    if (feed != nullptr || (atEnd_ && begin_ < end_)) {
      const size_t stop = feed != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(feed) - buffer_.data())
                              : end_;
      line.assign(buffer_.data() + begin_, stop - begin_);
      begin_ = feed != nullptr ? stop + 1 : stop;
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Measured after the carriage return is dropped, so 4096 bytes followed by "\r\n" still
      // pass.
      if (line.size() > kMaxLineBytes) {
        error = name_ + ":" + std::to_string(lineNumber_) + ": line longer than " +
                std::to_string(kMaxLineBytes) + " bytes";
        return false;
      }
      return true;
    }
    if (atEnd_) return false;
    // No line feed yet: a line may end with a carriage return on top of its bytes.
    if (end_ - begin_ > kMaxLineBytes + 1) {
      // The line has not been counted yet, hence the + 1.
      error = name_ + ":" + std::to_string(lineNumber_ + 1) + ": line longer than " +
              std::to_string(kMaxLineBytes) + " bytes";
      return false;
    }
    scanned = end_ - begin_;  // offset after Fill moves the unread part to the front
    if (!Fill(error)) return false;
  }
}

}  // namespace platform
