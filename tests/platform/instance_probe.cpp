// A helper program for the platform tests: another process of the same user.
//
//   instance_probe hold [--gate]  With --gate, first waits for end of file on fd 3. Then starts
//                                 as the game does: when FindWindowW finds "MyClass" "Tanvek",
//                                 raises it and prints "found"; otherwise registers the class,
//                                 creates the window, prints "created" or "failed <last
//                                 error>", and while created serves
//                                 the single-instance endpoint from its message loop until its
//                                 stdin reaches end of file, printing "raised" for each raise.
//   instance_probe probe          FindWindowW("MyClass", "Tanvek"): prints "found" or "none";
//                                 when found, SetForegroundWindow with bit 0 set: "raise ok" or
//                                 "raise failed"; then tries to create the window itself:
//                                 "create ok" or "create failed <last error>".
//   instance_probe module         prints GetModuleFileNameW(NULL, ...) as UTF-8.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/core/paths.h"
#include "platform/testing.h"
#include "platform/wince.h"

namespace {

struct ProbeDriver : platform::Driver {
  uint32_t Ticks() override { return 0; }
  void Poll() override {}
  void PresentFrame(const uint16_t*, int, int) override {}
  void Raise() override {
    std::printf("raised\n");
    std::fflush(stdout);
  }
};

HWND Create() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = u"MyClass";
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, u"MyClass", u"Tanvek", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                         nullptr, nullptr);
}

bool StdinOpen() {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return true;
  char c;
  return read(0, &c, 1) > 0;
}

int Hold(bool gate) {
  if (gate) {
    char c;
    while (read(3, &c, 1) > 0) {
    }
  }
  // As the game starts: look for a running instance first and bring it forward.
  if (HWND found = FindWindowW(u"MyClass", u"Tanvek"); found != nullptr) {
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1));
    std::printf("found\n");
    return 0;
  }
  if (Create() == nullptr) {
    std::printf("failed %u\n", static_cast<unsigned>(GetLastError()));
    return 1;
  }
  std::printf("created\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (StdinOpen() && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

int Probe() {
  HWND found = FindWindowW(u"MyClass", u"Tanvek");
  if (found == nullptr) {
    std::printf("none\n");
  } else {
    std::printf("found\n");
    const bool raised =
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(found) | 1));
    std::printf(raised ? "raise ok\n" : "raise failed\n");
  }
  if (Create() != nullptr) {
    std::printf("create ok\n");
  } else {
    std::printf("create failed %u\n", static_cast<unsigned>(GetLastError()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ProbeDriver driver;
  platform::SetDriver(&driver);
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "hold") == 0) return Hold(argc > 2 && std::strcmp(argv[2], "--gate") == 0);
  if (std::strcmp(mode, "probe") == 0) return Probe();
  if (std::strcmp(mode, "module") == 0) {
    WCHAR buffer[4096];
    if (GetModuleFileNameW(nullptr, buffer, 4096) == 0) return 1;
    std::printf("%s\n", platform::ToUtf8(buffer).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: instance_probe hold [--gate] | probe | module\n");
  return 2;
}
