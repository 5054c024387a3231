// The executable's path on a host with /proc (Linux): the link the kernel keeps for it, which
// resolves every symbolic link on the way, so a launcher link in another folder still finds the
// pictures beside the real executable.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host.h"

namespace platform::host {

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform::host
