// Pieces shared by the management windows: their window class, the screen's DPI for a
// window about to be created, the "Microsoft YaHei" font of their controls, and the routing
// of Tab and Esc. GUI thread only.
#pragma once

#include <windows.h>

namespace kavri {

// The program icon's resource id.
inline constexpr int kAppIconId = 1;

// Registers a window class of the management windows (the program icon unless noIcon, the
// arrow cursor, the dialog background); true when it exists afterwards, also when an
// earlier call registered it.
inline bool registerWindowClass(HINSTANCE instance, WNDPROC proc, const wchar_t* className,
                                bool noIcon = false) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = noIcon ? nullptr : LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = className;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// LOGPIXELSY of the screen; 96 when it cannot be read.
inline int screenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Owns one "Microsoft YaHei" font at the given pixel height: the candidates' and the controls'.
class WindowFont {
 public:
  WindowFont() = default;
  ~WindowFont() { reset(); }
  WindowFont(const WindowFont&) = delete;
  WindowFont& operator=(const WindowFont&) = delete;
  HFONT get() const { return font_; }
  // The old font goes only after the new one exists; the caller hands the new one to the
  // controls.
  void create(int pixels) {
    HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0,
                             L"Microsoft YaHei");
    reset();
    font_ = font;
  }
  void reset() {
    if (font_) DeleteObject(font_);
    font_ = nullptr;
  }

 private:
  HFONT font_ = nullptr;
};

inline void setFontOnChildren(HWND parent, HFONT font) {
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM f) -> BOOL {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font));
}

// Tab, Shift+Tab and Esc for a plain window with controls, as a dialog has them: Esc arrives
// as WM_COMMAND IDCANCEL. True when the message was used.
inline bool routeDialogKeys(HWND window, MSG& msg) {
  if (!window || (msg.hwnd != window && !IsChild(window, msg.hwnd))) return false;
  return IsDialogMessageW(window, &msg) != 0;
}

}  // namespace kavri
