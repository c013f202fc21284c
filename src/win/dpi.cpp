/*
 * Falls through from the per-window call to the device context to a fixed default whenever a step
 * gives null or zero, so the result is never zero.
 */
#include "win/dpi.h"

namespace kavri {

namespace {

constexpr unsigned kDefaultDpi = 96;

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Looked up at run time: older systems lack it.
GetDpiForWindowFn getDpiForWindowFn() {
  // The static runs the lookup once; a null result is kept as well.
  static const GetDpiForWindowFn fn = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return GetDpiForWindowFn{};
    return reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
  }();
  return fn;
}

}  // namespace

unsigned dpiForWindow(HWND hwnd) {
  if (const GetDpiForWindowFn fn = getDpiForWindowFn(); fn && hwnd) {
    if (const UINT dpi = fn(hwnd); dpi != 0) return dpi;
  }
  HDC dc = GetDC(hwnd);
  if (!dc) return kDefaultDpi;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(hwnd, dc);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

}  // namespace kavri
