// Records a scripted headless run whose clock starts at a given tick count instead of 0: the
// real game in the headless driver, as `tanvek --headless --script SCRIPT --record RECORDING`
// plays it, with the script's ticks counted from that start. A start a few seconds below 2^32
// makes a run in which the game's tick count wraps, as a device's did after 49.7 days.
//
//   golden_record_from START-TICK SCRIPT RECORDING
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/headless/headless_driver.h"
#include "platform/recorder.h"
#include "platform/testing.h"
#include "platform/wince.h"

namespace {

// As long as the game's own headless runs may take.
constexpr uint32_t kTimeLimit = 10 * 60 * 1000;

bool ParseTick(const char* text, uint32_t& tick) {
  uint64_t value = 0;
  if (*text == '\0') return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    if (value > UINT32_MAX) return false;
  }
  tick = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t start = 0;
  if (argc != 4 || !ParseTick(argv[1], start)) {
    std::fprintf(stderr,
                 "usage: golden_record_from START-TICK SCRIPT RECORDING (START-TICK from 0 to "
                 "4294967295)\n");
    return 2;
  }
  // The pictures beside the game's executable.
  platform::SetModulePathForTests(TANVEK_EXE);
  platform::HeadlessDriver host(start);
  host.SetTimeLimit(kTimeLimit);
  std::string error;
  if (!host.LoadScript(argv[2], error)) {
    std::fprintf(stderr, "golden_record_from: %s\n", error.c_str());
    return 2;
  }
  platform::RecordingDriver recorder(host);
  if (!recorder.Open(argv[3], error)) {
    std::fprintf(stderr, "golden_record_from: %s\n", error.c_str());
    return 2;
  }
  platform::SetDriver(&recorder);
  std::u16string commandLine;
  const int result = WinMain(platform::ProcessInstance(), nullptr, commandLine.data(), SW_SHOW);
  platform::SetDriver(nullptr);
  if (!recorder.Close(error)) {
    std::fprintf(stderr, "golden_record_from: %s\n", error.c_str());
    return 2;
  }
  return result;
}
