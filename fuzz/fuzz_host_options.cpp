// libFuzzer target: any bytes as the program's arguments, one argument per NUL-separated piece.
// The parser must accept them with options that make sense together, or refuse them with a
// message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_options.h"

namespace {

constexpr size_t kMostArguments = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces(1, "tanvek");
  pieces.emplace_back();
  for (size_t i = 0; i < size && pieces.size() <= kMostArguments; ++i) {
    if (data[i] == 0) {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) pieces.pop_back();
  std::vector<char*> argv;
  for (std::string& piece : pieces) argv.push_back(piece.data());
  argv.push_back(nullptr);

  platform::HostOptions options;
  std::string error;
  const bool parsed =
      platform::ParseHostOptions(static_cast<int>(pieces.size()), argv.data(), options, error);
  if (!parsed) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (options.scale < 0 || options.scale > 8) std::abort();
  if (!options.script.empty() && !options.headless) std::abort();
  return 0;
}
