#include "win/learned_window.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "front/learned_list.h"
#include "front/main_texts.h"
#include "win/main_app.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kLearnClass[] = L"kavri_learn";
constexpr wchar_t kLearnTitle[] = L"kavri 学习记录";

enum : int {
  kIdList = 2301,
  kIdDelete = 2302,
  kIdClear = 2303,
  kIdRefresh = 2304,
  kIdStatus = 2305,
  kIdHeading = 2306,
  kIdClose = 2307,
};

HWND s_lWnd = nullptr;
HWND s_lList = nullptr;
HWND s_lLabel = nullptr;
HWND s_lStatus = nullptr;
WindowFont s_lFont;
int s_lDpi = 96;
std::vector<Entry> s_lEntries;  // list line i shows entry i

// Scales a length given for 96 DPI, rounded to the nearest pixel: at 120 DPI, 10 becomes 12.5 and
// so 13.
int u(int n) {
  return MulDiv(n, s_lDpi, 96);
}

std::optional<CivilDate> localDate(int64_t seconds) {
  if (seconds <= 0) return std::nullopt;
  const __time64_t t = seconds;
  std::tm tm{};
  if (_localtime64_s(&tm, &t) != 0) return std::nullopt;
  // tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024.
  return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void setStatus(const std::wstring& text) {
  SetWindowTextW(s_lStatus, text.c_str());
}

// A list box scrolls sideways only as far as it is told: the widest line in its font.
void setScrollWidth(const std::vector<std::wstring>& lines) {
  HDC dc = GetDC(s_lList);
  if (!dc) return;
  const HGDIOBJ old = SelectObject(dc, s_lFont.get());
  int widest = 0;
  for (const std::wstring& line : lines) {
    SIZE size{};
    if (GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size))
      widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(s_lList, dc);
  SendMessageW(s_lList, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + u(8)), 0);
}

void lRefresh() {
  appRoot().engine.dict().listLearned(s_lEntries);
  sortLearnedEntries(s_lEntries);
  SendMessageW(s_lList, WM_SETREDRAW, FALSE, 0);
  SendMessageW(s_lList, LB_RESETCONTENT, 0, 0);
  std::vector<std::wstring> lines;
  lines.reserve(s_lEntries.size());
  for (const Entry& e : s_lEntries) {
    lines.push_back(learnedLine(e, localDate(e.lastUsed)));
    SendMessageW(s_lList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines.back().c_str()));
  }
  setScrollWidth(lines);
  SendMessageW(s_lList, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(s_lList, nullptr, TRUE);
  SetWindowTextW(s_lLabel, learnedHeading(s_lEntries.size()).c_str());
  setStatus(learnedIdleStatus(s_lEntries.size()));
}

// The engine's indexes change at once (no more orange candidates for the words); the file
// follows through the background writer.
void afterChange() {
  scheduleSave();
}

void lDeleteSelected() {
  const LRESULT count = SendMessageW(s_lList, LB_GETSELCOUNT, 0, 0);
  // LB_ERR is -1 and ends here too, before it could become a vector size.
  if (count < 1) {
    setStatus(kLearnedNoSelectionText);
    return;
  }
  std::vector<int> selected(static_cast<size_t>(count));
  const LRESULT got = SendMessageW(s_lList, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                   reinterpret_cast<LPARAM>(selected.data()));
  selected.resize(got > 0 ? static_cast<size_t>(got) : 0);
  // The words are looked up before lRefresh refills s_lEntries, while the line numbers still fit.
  const size_t removed = appRoot().engine.forgetLearned(selectedLearnedWords(s_lEntries, selected));
  afterChange();
  lRefresh();
  // Comes after lRefresh, which would overwrite it with the idle text.
  setStatus(learnedDeletedStatus(removed));
}

void lClearAll(HWND owner) {
  if (s_lEntries.empty()) return;
  if (MessageBoxW(owner, learnedClearQuestion(s_lEntries.size()).c_str(), kAppCaption,
                  MB_ICONWARNING | MB_YESNO) != IDYES)
    return;
  const size_t removed = appRoot().engine.forgetAllLearned();
  afterChange();
  lRefresh();
  setStatus(learnedClearedStatus(removed));
}

HWND addControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle,
                int id, int x, int y, int w, int h) {
  // For a child window the menu parameter carries the control id, which GetDlgItem and WM_COMMAND
  // use.
  return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, u(x), u(y), u(w), u(h),
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                         nullptr);
}

// Creation order is the tab order: the list, then the buttons left to right.
void createControls(HWND hwnd) {
  s_lLabel = addControl(hwnd, L"STATIC", L"", 0, 0, kIdHeading, 16, 12, 700, 20);
  s_lList = addControl(
      hwnd, L"LISTBOX", L"",
      WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
      WS_EX_CLIENTEDGE, kIdList, 16, 38, 720, 330);
  addControl(hwnd, L"BUTTON", L"删除选中", WS_TABSTOP, 0, kIdDelete, 16, 378, 96, 30);
  addControl(hwnd, L"BUTTON", L"清空全部…", WS_TABSTOP, 0, kIdClear, 120, 378, 96, 30);
  addControl(hwnd, L"BUTTON", L"刷新", WS_TABSTOP, 0, kIdRefresh, 224, 378, 80, 30);
  addControl(hwnd, L"BUTTON", L"关闭", WS_TABSTOP, 0, kIdClose, 656, 378, 80, 30);
  s_lStatus = addControl(hwnd, L"STATIC", L"", 0, 0, kIdStatus, 16, 416, 720, 20);
  setFontOnChildren(hwnd, s_lFont.get());
}

// The list and the status line take the new size; the buttons stay right under the list
// (so a larger window never hides them behind it), "关闭" at the right edge.
void layout(HWND hwnd, int w, int h) {
  // The lower 96 units hold a gap of 10, buttons of 30, a gap of 4 and the status line's 52. At 96
  // DPI and h = 460 the list is 326 high, the buttons run from 374 to 404 and the status line
  // starts at 408.
  const int listH = h - u(38) - u(96);
  MoveWindow(s_lList, u(16), u(38), w - u(32), listH, TRUE);
  const int buttonsY = u(38) + listH + u(10);
  const struct {
    int id, x, w;
  } buttons[] = {{kIdDelete, 16, 96}, {kIdClear, 120, 96}, {kIdRefresh, 224, 80}};
  for (const auto& b : buttons)
    MoveWindow(GetDlgItem(hwnd, b.id), u(b.x), buttonsY, u(b.w), u(30), TRUE);
  MoveWindow(GetDlgItem(hwnd, kIdClose), w - u(16) - u(80), buttonsY, u(80), u(30), TRUE);
  MoveWindow(s_lStatus, u(16), h - u(52), w - u(32), u(20), TRUE);
}

LRESULT CALLBACK learnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      createControls(hwnd);
      lRefresh();
      return 0;
    case WM_SIZE:
      layout(hwnd, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      s_lWnd = s_lList = s_lLabel = s_lStatus = nullptr;
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdDelete:
          lDeleteSelected();
          break;
        case kIdClear:
          lClearAll(hwnd);
          break;
        case kIdRefresh:
          lRefresh();
          break;
        case kIdClose:
        case IDCANCEL:  // Esc
          DestroyWindow(hwnd);
          break;
        default:
          break;
      }
      return 0;
    case WM_DPICHANGED: {
      const int dpi = LOWORD(wParam);
      if (dpi == 0) break;
      s_lDpi = dpi;
      s_lFont.create(u(14));
      setFontOnChildren(hwnd, s_lFont.get());
      lRefresh();  // the sideways scroll width follows the new font
      const RECT* r = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOACTIVATE | SWP_NOZORDER);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool registerClass(HINSTANCE instance) {
  return registerWindowClass(instance, learnProc, kLearnClass);
}

void bringToFront(HWND hwnd) {
  // SW_SHOW alone would leave a minimised window minimised.
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(s_lList);
}

}  // namespace

void learnShow(HINSTANCE instance) {
  if (s_lWnd && IsWindow(s_lWnd)) {
    bringToFront(s_lWnd);
    // An open window may show an old list; a new one is filled in WM_CREATE.
    lRefresh();
    return;
  }
  // u() depends on it, so it precedes the font and the window size.
  s_lDpi = screenDpi();
  if (!s_lFont.get()) s_lFont.create(u(14));
  if (!registerClass(instance)) return;
  s_lWnd = CreateWindowExW(0, kLearnClass, kLearnTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, u(768), u(500), nullptr, nullptr, instance, nullptr);
  if (!s_lWnd) return;
  bringToFront(s_lWnd);
}

bool learnDialogMessage(MSG& msg) {
  return routeDialogKeys(s_lWnd, msg);
}

}  // namespace kavri
