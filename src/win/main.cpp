// Start-up of kavri.exe: remote-control options aimed at a running instance, the
// single-instance mutex, the hidden main window and the message loop.
#include <windows.h>

#include <cwchar>

#include "win/handles.h"

namespace kavri {

HINSTANCE g_hInst = nullptr;

namespace {

constexpr wchar_t kMainClass[] = L"kavri_main";
constexpr wchar_t kInstanceMutex[] = L"Local\\kavri_instance";
constexpr wchar_t kCaption[] = L"kavri";
constexpr wchar_t kAlreadyRunning[] = L"kavri 已在运行（托盘图标）。";
constexpr int kAppIconId = 1;

// "--quit" gives the running instance 50 x 100 ms to close its main window.
constexpr int kQuitPolls = 50;
constexpr DWORD kQuitPollMs = 100;

bool hasOption(const wchar_t* cmdLine, const wchar_t* option) {
  return cmdLine != nullptr && std::wcsstr(cmdLine, option) != nullptr;
}

// Asks a running instance to close and waits for its main window to go away.
// Returns the exit code: 0 when none runs or it closed in time, 1 on time-out.
int quitRunningInstance() {
  HWND running = FindWindowW(kMainClass, nullptr);
  if (!running) return 0;
  PostMessageW(running, WM_CLOSE, 0, 0);
  for (int i = 0; i < kQuitPolls; ++i) {
    Sleep(kQuitPollMs);
    if (!IsWindow(running)) return 0;
  }
  return 1;
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The window is never shown: it is the target of "--quit" and, later, of tray callbacks.
HWND createMainWindow(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = wndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kMainClass;
  if (!RegisterClassExW(&wc)) return nullptr;
  return CreateWindowExW(0, kMainClass, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         10, 10, nullptr, nullptr, instance, nullptr);
}

int runMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace
}  // namespace kavri

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int) {
  using namespace kavri;
  if (hasOption(cmdLine, L"--quit")) return quitRunningInstance();

  // Held until the process ends; the system releases it even after a crash.
  UniqueHandle instanceMutex(CreateMutexW(nullptr, TRUE, kInstanceMutex));
  if (instanceMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxW(nullptr, kAlreadyRunning, kCaption, MB_ICONINFORMATION);
    return 0;
  }

  g_hInst = instance;
  if (!createMainWindow(instance)) return 1;
  return runMessageLoop();
}
