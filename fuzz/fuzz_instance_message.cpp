// libFuzzer target: whatever a peer sends on the single-instance socket, in pieces. The server
// must raise the window exactly when the first line is "raise", answer "ok\n" then and nothing
// otherwise, and close the connection once the peer has finished sending.
//
// Input: the first byte tells into how many pieces (1 to 8) the rest is cut; each piece is
// sent, then the server looks at what has arrived.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/driver.h"
#include "platform/host/linux/instance_serving.h"

namespace {

constexpr size_t kMostBytes = 4096;  // far below a socket's buffer: a send never waits
// How long the end of a closed connection may take to arrive: far longer than it ever takes,
// so that only a connection the server never closes runs into it.
constexpr int kCloseWaitMs = 10000;

struct CountingDriver : platform::Driver {
  int raises = 0;
  uint32_t Ticks() override { return 0; }
  void Poll() override {}
  void PresentFrame(const uint16_t*, int, int) override {}
  void Raise() override { ++raises; }
};

void SendAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EPIPE) return;  // the server has already closed its side
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMostBytes) return 0;
  static CountingDriver driver;
  platform::SetDriver(&driver);
  driver.raises = 0;
  const size_t pieces = static_cast<size_t>(data[0] % 8) + 1;
  const uint8_t* message = data + 1;
  const size_t length = size - 1;

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  const int client = ends[1];
  platform::host::AdoptConnection(ends[0]);
  const size_t step = (length + pieces - 1) / pieces;
  for (size_t at = 0; at < length; at += step) {
    SendAll(client, message + at, std::min(step, length - at));
    platform::host::ServeConnections();
  }
  shutdown(client, SHUT_WR);
  platform::host::ServeConnections();

  // Read to the end of file, which comes once the server has closed its end. On a busy machine
  // it was seen to come a moment after the server's close had returned (the kernel lets a socket
  // go only once nothing holds it any more), so an empty buffer is waited on; a server that
  // really holds the connection open leaves it empty until the wait gives up.
  std::string reply;
  char buffer[64];
  bool closed = false;
  for (;;) {
    const ssize_t n = recv(client, buffer, sizeof buffer, 0);
    if (n > 0) {
      reply.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || errno == ECONNRESET) closed = true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd wait{client, POLLIN, 0};
      const int ready = poll(&wait, 1, kCloseWaitMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
    }
    break;
  }
  close(client);
  platform::SetDriver(nullptr);

  const bool asked =
      length >= 6 && std::string(reinterpret_cast<const char*>(message), 6) == "raise\n";
  if (!closed) std::abort();
  if (driver.raises != (asked ? 1 : 0)) std::abort();
  if (reply != (asked ? "ok\n" : "")) std::abort();
  return 0;
}
