#include "win/candidate.h"

#include <windowsx.h>

#include <string>

#include "front/candidate_place.h"
#include "win/candidate_fit.h"
#include "win/dpi.h"
#include "win/system_look.h"
#include "win/uia_caret.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kCandClass[] = L"kavri_candidate";
// Posted to the window itself: show the snapshot of the last reply once the keyboard
// hook has returned, and move to the point the caret locator has just found.
constexpr UINT kMsgShowPending = WM_APP + 30;
constexpr UINT kMsgCaretAnswered = WM_APP + 31;

HWND s_hwnd = nullptr;
CandSnapshot s_view;         // what the window shows
bool s_showPending = false;  // a snapshot waits for kMsgShowPending
PageTurnHandler s_onTurn = nullptr;
CandMetrics s_metrics;
CandFontSize s_fontSize = CandFontSize::normal;
ColorTheme s_theme = ColorTheme::system;
CandPalette s_palette;
int s_pageBoxW = 0;
WindowFont s_font;
WindowFont s_fontPy;

HFONT fontFor(CandFont f) {
  return f == CandFont::candidate ? s_font.get() : s_fontPy.get();
}

// Measures with the window's fonts on a device context the caller owns.
class GdiMeasurer : public TextMeasurer {
 public:
  explicit GdiMeasurer(HDC dc) : dc_(dc), old_(SelectObject(dc, s_fontPy.get())) {}
  ~GdiMeasurer() override { SelectObject(dc_, old_); }
  GdiMeasurer(const GdiMeasurer&) = delete;
  GdiMeasurer& operator=(const GdiMeasurer&) = delete;
  int textWidth(const WideText& text, CandFont font) const override {
    SelectObject(dc_, fontFor(font));
    SIZE size{};
    if (!GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

void applyDpi(unsigned dpi) {
  s_metrics = CandMetrics::forDpi(static_cast<int>(dpi), s_fontSize);
  s_font.create(s_metrics.fontPx());
  s_fontPy.create(s_metrics.fontPyPx());
}

void measureWindow(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  CandSize size;
  {
    const GdiMeasurer tm(dc);
    size = measure(s_view, s_metrics, tm, candidateWorkAreaWidth());  // never past the screen
  }
  ReleaseDC(hwnd, dc);
  s_pageBoxW = size.pageBoxW;
  SetWindowPos(hwnd, nullptr, 0, 0, size.width, size.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  SetDCBrushColor(dc, s_palette.background);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  {
    const GdiMeasurer tm(dc);
    for (PaintItem& item : paintPlan(s_view, s_metrics, tm, client.right, s_pageBoxW)) {
      SelectObject(dc, fontFor(item.font));
      if (item.ink == CandInk::first && s_palette.firstOnHighlight) {
        SIZE size{};
        GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        const int m = s_metrics.scale(2);
        RECT back{item.x - m, item.y - m, item.x + size.cx + m, item.y + size.cy + m};
        SetDCBrushColor(dc, s_palette.highlight);
        FillRect(dc, &back, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      }
      SetTextColor(dc, s_palette.colorOf(item.ink));
      if (item.boxed) {
        RECT box{item.left, item.top, item.right, item.bottom};
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &box,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      } else {
        TextOutW(dc, item.x, item.y, item.text.c_str(), static_cast<int>(item.text.size()));
      }
    }
  }
  // A one-pixel outline: without it the white window vanishes over a white editor.
  SetDCBrushColor(dc, s_palette.outline);
  FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  EndPaint(hwnd, &ps);
}

void refreshWindow() {
  // Size before place: placeWindow reads the width and height back from the window.
  measureWindow(s_hwnd);
  placeWindow(s_hwnd);
  InvalidateRect(s_hwnd, nullptr, TRUE);
}

void onButtonUp(HWND hwnd, LPARAM lParam) {
  ReleaseCapture();
  RECT client;
  GetClientRect(hwnd, &client);
  // A captured release can lie outside the window. GET_X_LPARAM keeps the sign, so 5 pixels left
  // of the edge is -5, where LOWORD would give 65531.
  const int delta = clickPageDelta(s_view.layout, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                                   client.right, s_pageBoxW, s_metrics.lineH);
  if (delta != 0 && s_onTurn) s_onTurn(delta);
}

LRESULT onDpiChanged(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // New metrics and fonts come first, since the measuring below uses them and replaces the
  // suggested size when there are labels to show.
  applyDpi(HIWORD(wParam));
  if (const auto* r = reinterpret_cast<const RECT*>(lParam)) {
    SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!s_view.layout.labels.empty()) {
    measureWindow(hwnd);
    placeWindow(hwnd);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT CALLBACK candProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting covers the whole client area
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // a click must leave the focus in the application typed into
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP:
      onButtonUp(hwnd, lParam);
      return 0;
    case WM_MOUSEWHEEL:
      if (const int delta = wheelPageDelta(GET_WHEEL_DELTA_WPARAM(wParam));
          delta != 0 && s_onTurn) {
        s_onTurn(delta);
      }
      return 0;
    case WM_DPICHANGED:
      return onDpiChanged(hwnd, wParam, lParam);
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      if (isLookChange(msg, lParam)) {
        s_palette = currentPalette(s_theme);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case kMsgShowPending:
      if (s_showPending) {
        s_showPending = false;
        refreshWindow();
      }
      return 0;
    case kMsgCaretAnswered:
      if (IsWindowVisible(hwnd) && !s_showPending) placeWindow(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The window system's answers for the placement, asked only as far as needed.
class WinPlaceSources : public PlaceSources {
 public:
  const void* foreground() override { return GetForegroundWindow(); }
  bool loadThreadInfo(const void* fg) override {
    const DWORD thread = GetWindowThreadProcessId(asHwnd(fg), nullptr);
    if (thread == 0) return false;
    info_ = GUITHREADINFO{};
    info_.cbSize = sizeof(info_);
    return GetGUIThreadInfo(thread, &info_) != FALSE;
  }
  bool caretRect(PlaceRect& client) override {
    if (!info_.hwndCaret) return false;
    const RECT& r = info_.rcCaret;
    client = {r.left, r.top, r.right, r.bottom};
    return true;
  }
  PlacePoint caretToScreen(PlacePoint p) override {
    POINT pt{p.x, p.y};
    ClientToScreen(info_.hwndCaret, &pt);
    return {pt.x, pt.y};
  }
  bool caretLocator(const void* fg, PlacePoint& out) override {
    POINT pt{};
    // Never waits: on a miss the window goes elsewhere first and moves when told.
    if (!uiaCaretPointNow(asHwnd(fg), &pt)) return false;
    out = {pt.x, pt.y};
    return true;
  }
  bool cursorPos(PlacePoint& out) override {
    POINT pt{};
    if (!GetCursorPos(&pt)) return false;
    out = {pt.x, pt.y};
    return true;
  }
  bool windowRect(const void* w, PlaceRect& out) override {
    RECT r{};
    if (!w || !GetWindowRect(asHwnd(w), &r)) return false;
    out = {r.left, r.top, r.right, r.bottom};
    return true;
  }
  const void* focusWindow() override { return info_.hwndFocus; }
  MonitorId monitorOfWindow(const void* w) override {
    return reinterpret_cast<MonitorId>(MonitorFromWindow(asHwnd(w), MONITOR_DEFAULTTONEAREST));
  }
  MonitorId monitorOfPoint(PlacePoint p) override {
    return reinterpret_cast<MonitorId>(MonitorFromPoint(POINT{p.x, p.y}, MONITOR_DEFAULTTONEAREST));
  }
  bool monitorInfo(MonitorId m, PlaceRect& bounds, PlaceRect& work) override {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!m || !GetMonitorInfoW(reinterpret_cast<HMONITOR>(m), &mi)) return false;
    bounds = {mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
    work = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
    return true;
  }
  void log(const std::string& line) override { dbgLogA("%s", line.c_str()); }

 private:
  static HWND asHwnd(const void* w) { return static_cast<HWND>(const_cast<void*>(w)); }
  GUITHREADINFO info_{};
};

}  // namespace

void placeWindow(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // Built anew for each call, so no thread information of an earlier foreground window is reused.
  WinPlaceSources sources;
  const Placement p = placeCandidate(sources, r.right - r.left, r.bottom - r.top, s_metrics.dpi);
  // A window made topmost later can stay above one that is merely moved: leave the
  // topmost band and re-enter it so the candidates always end up on top.
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(hwnd, HWND_TOPMOST, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void candInit(HINSTANCE instance, PageTurnHandler onTurn) {
  s_onTurn = onTurn;
  s_palette = currentPalette(s_theme);
  applyDpi(96);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DROPSHADOW;
  wc.lpfnWndProc = candProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kCandClass;
  RegisterClassExW(&wc);
  s_hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCandClass, L"",
                           WS_POPUP, 100, 100, 300, 80, nullptr, nullptr, instance, nullptr);
  if (!s_hwnd) return;
  // Without NOACTIVATE this call makes the hidden popup the foreground window (seen
  // under Wine), and placement would then anchor on our own window.
  SetWindowPos(s_hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  applyDpi(dpiForWindow(s_hwnd));
  uiaSetAnswerTarget(s_hwnd, kMsgCaretAnswered);
}

void candShow(const CandSnapshot& view) {
  s_view = view;
  if (!s_hwnd) return;
  // Keys typed fast share one placement: only the last snapshot is shown.
  if (!s_showPending) PostMessageW(s_hwnd, kMsgShowPending, 0, 0);
  s_showPending = true;
}

void candApplySettings(const Settings& settings) {
  s_theme = settings.theme;
  s_palette = currentPalette(s_theme);
  if (s_fontSize != settings.fontSize) {
    s_fontSize = settings.fontSize;
    applyDpi(static_cast<unsigned>(s_metrics.dpi));
  }
  if (s_hwnd && IsWindowVisible(s_hwnd)) refreshWindow();
}

CandFontSize candFontSize() {
  return s_fontSize;
}

void candHide() {
  s_showPending = false;
  if (s_hwnd) ShowWindow(s_hwnd, SW_HIDE);
}

HWND candHwnd() {
  return s_hwnd;
}

}  // namespace kavri
