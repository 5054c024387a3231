#include "app/game_app.h"

#include <new>

#include "log/log.h"
#include "platform/wince.h"

GameApp::GameApp() : moduleDirectory{}, window(nullptr), display(), stopRequested(false) {
  constexpr DWORD capacity = sizeof moduleDirectory / sizeof moduleDirectory[0];
  if (GetModuleFileNameW(nullptr, moduleDirectory, capacity) == 0) {
    // Departure: the original trusted the buffer after a failed query; we start from an empty name.
    moduleDirectory[0] = 0;
  }
  // Departure: the original relied on the query's terminator; a name filling the buffer is cut.
  moduleDirectory[capacity - 1] = 0;

  int32_t length = 0;
  while (moduleDirectory[length] != 0) ++length;

  // Cut after the last backslash at index 1 or more; index 0 is never examined.
  // Departure: the original started at index -1 for an empty name; we start at 0, the root.
  int32_t i = length > 0 ? length - 1 : 0;
  while (i > 0 && moduleDirectory[i] != u'\\') --i;
  moduleDirectory[i] = u'\\';
  moduleDirectory[i + 1] = 0;
}

GameApp::~GameApp() {
  CloseLog();
  if (display != nullptr) {
    display->Close();
    display.reset();
  }
}

bool GameApp::Init(HINSTANCE instance, int showCommand) {
  LogText("Init");
  if (!CreateMainWindow(instance, showCommand)) {
    LogText("Init Failed");
    return false;
  }
  display.reset(new (std::nothrow) Display(window));
  return OnInit();
}

bool GameApp::CreateMainWindow(HINSTANCE instance, int showCommand) {
  WCHAR title[100] = TEXT("Tanvek");
  WCHAR className[100] = TEXT("MyClass");

  HWND existing = FindWindowW(className, title);
  if (existing != nullptr) {
    // Bit 0 brings the running instance forward together with the windows it owns.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(existing) | 0x01));
    return false;
  }

  RegisterWindowClass(instance, className);

  const int height = GetSystemMetrics(SM_CYSCREEN);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  HWND created = CreateWindowExW(0, className, title, WS_VISIBLE, 0, 0, width, height, nullptr,
                                 nullptr, instance, nullptr);
  if (created == nullptr) return false;

  SHFullScreen(created, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  ShowWindow(created, showCommand);
  UpdateWindow(created);
  window = created;
  return true;
}

void GameApp::RegisterWindowClass(HINSTANCE instance, LPCWSTR className) {
  WNDCLASSW windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = nullptr;
  windowClass.hCursor = nullptr;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
}
