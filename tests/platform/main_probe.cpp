// A WinMain standing in for the game behind the real process entry: reports what it was given
// and what reached its queue, draws frames, and returns 7.
#include <cstdio>

#include "platform/core/paths.h"
#include "platform/gx.h"
#include "platform/wince.h"

// Prints the arguments it was given, then drains its queue and may draw a frame on each pass until
// WM_QUIT arrives. Presses and keys are printed; the last press also becomes a white dot on blue.
// The tests in main_test.cpp compare this text, the colours and the exit code, so changes here
// must be matched there.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand) {
  std::printf("instance %s\n", instance != nullptr ? "set" : "null");
  std::printf("previous %s\n", previousInstance != nullptr ? "set" : "null");
  std::printf("command line '%s'\n", platform::ToUtf8(commandLine).c_str());
  std::printf("show %d\n", showCommand);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = u"ProbeClass";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, u"ProbeClass", u"Probe", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                nullptr, instance, nullptr);
  if (window == nullptr) return 9;
  GXOpenDisplay(window, GX_FULLSCREEN);
  int x = 0;
  int y = 0;
  for (bool stop = false; !stop;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) stop = true;
      if (msg.message == WM_LBUTTONDOWN) {
        // x is the low word and y the high word: 300 * 65536 + 30 gives (30, 300).
        x = static_cast<int>(msg.lParam & 0xFFFF);
        y = static_cast<int>((msg.lParam >> 16) & 0xFFFF);
        std::printf("down %d %d at %u\n", x, y, static_cast<unsigned>(GetTickCount()));
      }
      if (msg.message == WM_KEYDOWN) std::printf("key %u\n", static_cast<unsigned>(msg.wParam));
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Drawing follows the drained queue, so a press at tick 150 shows in a frame at tick 200.
    if (GetForegroundWindow() == window && GetTickCount() % 100 == 0) {
      if (auto* frame = static_cast<uint16_t*>(GXBeginDraw())) {
        for (int i = 0; i < 240 * 320; ++i) frame[i] = 0x001F;
        // Rows are 240 pixels wide: (30, 300) is index 300 * 240 + 30 = 72030.
        frame[y * 240 + x] = 0xFFFF;
        GXEndDraw();
      }
    }
  }
  GXCloseDisplay();
  std::printf("ticks %u\n", static_cast<unsigned>(GetTickCount()));
  return 7;
}
