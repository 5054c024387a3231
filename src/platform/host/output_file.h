// An output file that appears whole or not at all: it is written to a temporary file beside its
// name and renamed into place once everything has reached it. A failure leaves what stood at
// the name as it was; a symbolic link or a FIFO planted at the name is replaced, never written
// through, so no other user of a shared folder can aim the output at one of the player's files
// or hang the game. "-" names standard output, and a character device (such as /dev/null) is
// written as it is, since neither can be replaced.
#pragma once

#include <cstdio>
#include <string>

namespace platform::host {

class OutputFile {
 public:
  OutputFile() = default;
  // Discards what was written unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the file to write: checks what stands at path and creates the temporary file, so that
  // an output that cannot be written is known before anything is written. False with one line
  // "PATH: cannot create: CAUSE" otherwise.
  bool Open(const std::string& path, std::string& error);
  // The stream to write; null unless open.
  std::FILE* Stream() const { return stream_; }
  bool IsOpen() const { return stream_ != nullptr; }
  // The name messages give it: the path, or "standard output" for "-".
  const std::string& Path() const { return path_; }

  // Flushes the stream, makes the data durable, closes it and renames the file into place;
  // false with one line "PATH: cannot write: CAUSE" when any of it failed, the temporary file
  // then removed.
  bool Commit(std::string& error);
  // Closes and removes the temporary file, leaving what stands at the name untouched.
  void Discard();

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;
  std::string temporary_;  // empty when the stream is written in place (standard output, a device)
  bool owned_ = false;     // false for standard output, which stays open
};

// Each host's part (host/posix/output_file.cpp, host/win32/output_file.cpp).
namespace output {

// Looks at what stands at path: a folder is refused; a character device is opened as it is
// (temporary left empty); otherwise a new file is created exclusively in the same folder, with
// the mode a newly created file gets, and its name put in temporary. Null with cause otherwise.
std::FILE* Create(const std::string& path, std::string& temporary, std::string& cause);
// Makes what was written to the file's stream (flushed already) durable; false with cause.
bool Sync(std::FILE* stream, std::string& cause);
// Renames temporary to path, replacing what stands there; false with cause.
bool PutInPlace(const std::string& temporary, const std::string& path, std::string& cause);
// Removes the temporary file, whatever happens.
void Remove(const std::string& temporary);

}  // namespace output

}  // namespace platform::host
