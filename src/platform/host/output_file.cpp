// Output files written whole or not at all, over each host's way of creating, syncing and
// renaming them.
#include "platform/host/output_file.h"

#include <cerrno>
#include <cstring>

namespace platform::host {

namespace {

// Why a stream's writing failed: the error of the call that just failed, when it set one.
std::string WriteCause(int error) { return error != 0 ? std::strerror(error) : "a write failed"; }

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  if (path == "-") {
    stream_ = stdout;
    owned_ = false;
  } else {
    std::string cause;
    stream_ = output::Create(path, temporary_, cause);
    if (stream_ == nullptr) {
      error = path + ": cannot create: " + cause;
      temporary_.clear();
      return false;
    }
    owned_ = true;
  }
  path_ = path == "-" ? "standard output" : path;
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (stream_ == nullptr) {
    error = path_ + ": cannot write: it was not opened";
    return false;
  }
  std::string cause;
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!flushed) cause = WriteCause(errno);
  if (!flushed && errno == 0 && !temporary_.empty()) {
    // An earlier write failed and its error is gone; one more byte, into a file that is to be
    // removed anyway, finds out why.
    std::clearerr(stream_);
    std::fputc(0, stream_);
    if (std::fflush(stream_) != 0) cause = WriteCause(errno);
  }
  bool ok = flushed;
  if (ok && !temporary_.empty()) ok = output::Sync(stream_, cause);
  if (owned_) {
    errno = 0;
    if (std::fclose(stream_) != 0 && ok) {
      ok = false;
      cause = WriteCause(errno);
    }
  }
  stream_ = nullptr;
  if (ok && !temporary_.empty()) ok = output::PutInPlace(temporary_, path_, cause);
  if (!ok) {
    if (!temporary_.empty()) output::Remove(temporary_);
    error = path_ + ": cannot write: " + cause;
  }
  temporary_.clear();
  return ok;
}

void OutputFile::Discard() {
  if (stream_ != nullptr && owned_) std::fclose(stream_);
  if (stream_ != nullptr && !owned_) std::fflush(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) output::Remove(temporary_);
  temporary_.clear();
}

}  // namespace platform::host
