// The executable's path in a WebAssembly runtime. There is no executable file: the page, or the
// node launcher, names one in the module's settings (Module.tanvekExecutable), a path in the
// virtual file system whose folder holds the pictures. (Under node, /proc/self/exe would name
// node itself.)
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/host/host.h"

// Copies Module.tanvekExecutable, as UTF-8 and terminated, into buffer when it fits in size
// bytes; returns the bytes it needs without the terminator, 0 when it is not set.
// clang-format off
EM_JS(int, tanvek_web_executable_path, (char* buffer, int size), {
  var path = Module['tanvekExecutable'];
  if (typeof path !== 'string') return 0;
  var length = lengthBytesUTF8(path);
  if (length < size) stringToUTF8(path, buffer, size);
  return length;
});
// clang-format on

namespace platform::host {

std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const int length = tanvek_web_executable_path(buffer.data(), static_cast<int>(buffer.size()));
    if (length <= 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(static_cast<size_t>(length) + 1);
  }
}

}  // namespace platform::host
