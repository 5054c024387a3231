/*
 * Empties the message queue into the virtual handlers, then runs at most one frame, and repeats
 * until stopRequested is set.
 */
#include "app/game_app.h"
#include "log/log.h"
#include "platform/gx.h"
#include "platform/wince.h"

void GameApp::Run() {
  MSG msg;
  stopRequested = false;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The handlers see each message before it is translated and dispatched.
      const uint32_t position = static_cast<uint32_t>(msg.lParam);
      // The low word is x and the high word y, both taken as unsigned: 0x00A00050 gives x 80 and y
      // 160.
      const int32_t x = static_cast<uint16_t>(position & 0xFFFF);
      const int32_t y = static_cast<uint16_t>(position >> 16);
      switch (msg.message) {
        case WM_ACTIVATE:
          if (static_cast<WORD>(msg.wParam & 0xFFFF) == WA_INACTIVE) {
            GXSuspend();
          } else {
            GXResume();
          }
          break;
        case WM_SETFOCUS:
          GXResume();
          break;
        case WM_KILLFOCUS:
          GXSuspend();
          break;
        case WM_QUIT:
          // PeekMessageW hands over WM_QUIT like other messages, so this flag has to end the loop;
          // messages still queued are handled first.
          stopRequested = true;
          break;
        case WM_KEYDOWN:
          OnKeyDown();
          break;
        case WM_KEYUP:
          OnKeyUp();
          break;
        case WM_MOUSEMOVE:
          OnMouseMove(x, y);
          break;
        case WM_LBUTTONDOWN:
          OnStylusDown(x, y);
          break;
        case WM_LBUTTONUP:
          OnStylusUp(x, y);
          break;
        default:
          break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // No frame runs while another window is in front, so consecutive ticks can lie far apart.
    if (GetForegroundWindow() == window) OnFrame(GetTickCount());
    // Tested after the frame, so one last OnFrame can follow a quit.
    if (stopRequested) break;
  }
  LogText("Main loop stopped");
}
