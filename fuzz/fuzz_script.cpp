// libFuzzer target: any bytes as a headless input script. The parser must accept the file or
// refuse it with one message that names the file and a line, repeats at most a short, quoted
// part of that line, and holds no byte a terminal would act on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memory_file.h"
#include "platform/headless/headless_driver.h"

namespace {

// The message's own words, the line number and the quoted part (80 bytes, each at most four
// characters when quoted) stay well below this.
constexpr size_t kLongestMessage = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile input("tanvek-fuzz-script");
  input.Write(data, size);
  platform::HeadlessDriver driver;
  std::string error;
  if (driver.LoadScript(input.path(), error)) {
    return error.empty() ? 0 : (std::abort(), 0);
  }
  const std::string& path = input.path();
  if (error.compare(0, path.size() + 1, path + ":") != 0) std::abort();
  if (error.size() > path.size() + kLongestMessage) std::abort();
  for (char c : error) {
    if (c < 0x20 || c == 0x7F) std::abort();
  }
  return 0;
}
