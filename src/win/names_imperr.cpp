// The import-error window: the failure lines of the last import, copied to the clipboard
// whole or in part so that the user can mend them and paste them again.
#include <algorithm>

#include "front/names_import.h"
#include "front/names_layout.h"
#include "front/names_texts.h"
#include "win/names_window.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kClass[] = L"kavri_imperr";
constexpr int kFontPx = 14;
constexpr int kLabelId = 2405;
constexpr int kListId = 2401;
constexpr int kCopyAllId = 2402;
constexpr int kCopySelectedId = 2403;
constexpr int kCloseId = 2404;

// Set by onCreate and cleared by WM_DESTROY. A null handle means that no window is open, and
// showImportErrors then creates one.
HWND s_ieWnd = nullptr;
HWND s_ieList = nullptr;
// Outlives the window. s_ieDpi is set only while this font does not exist, so the font and every
// measure from u() keep the same scale on later openings.
WindowFont s_ieFont;
unsigned s_ieDpi = 96;

int u(int n) {
  return scaleForDpi(n, s_ieDpi);
}

// Replaces all rows, both for a new window and for one that is shown again after another import.
void ieFill() {
  if (!s_ieList) return;
  SendMessageW(s_ieList, LB_RESETCONTENT, 0, 0);
  int widest = 0;
  HDC dc = GetDC(s_ieList);
  // A DC from GetDC starts with the system font, so the list's own font must be selected or the
  // widths would be measured wrongly.
  HGDIOBJ old = dc ? SelectObject(dc, s_ieFont.get()) : nullptr;
  // Rows are added in the order of namesLastErrors() and the box has no LBS_SORT, because
  // copySelected passes row indexes on as indexes into that list.
  for (const std::string& line : namesLastErrors()) {
    const std::wstring wide = wideOf(line);
    SendMessageW(s_ieList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    SIZE size{};
    if (dc && GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size))
      widest = std::max(widest, static_cast<int>(size.cx));
  }
  if (dc) {
    // The old font goes back before the DC is released, so that s_ieFont is not left selected in
    // it.
    SelectObject(dc, old);
    ReleaseDC(s_ieList, dc);
  }
  // Lets the horizontal scroll bar reach the end of the longest line.
  SendMessageW(s_ieList, LB_SETHORIZONTALEXTENT, widest + u(8), 0);
}

void clipPutText(const std::string& utf8) {
  if (!s_ieWnd || !OpenClipboard(s_ieWnd)) return;
  // Also makes s_ieWnd the clipboard's owner, which SetClipboardData needs.
  EmptyClipboard();
  const std::wstring text = wideOf(utf8);
  // CF_UNICODETEXT must end in a zero, so one unit is added: "ab" takes 3 units, 6 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  // The clipboard accepts only movable blocks.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* p = GlobalLock(block)) {
      std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(p));
      GlobalUnlock(block);
      // Once SetClipboardData succeeds the system owns the block and it must not be freed here.
      // Only a refused block is still ours.
      if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

void copySelected() {
  const int count = static_cast<int>(SendMessageW(s_ieList, LB_GETSELCOUNT, 0, 0));
  // Also covers LB_ERR, which is negative and would make a huge vector size.
  if (count <= 0) return;
  std::vector<int> indexes(static_cast<size_t>(count));
  const int got = static_cast<int>(
      SendMessageW(s_ieList, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indexes.data())));
  // Cuts the vector to the number of indexes really written; an error of -1 becomes an empty
  // selection.
  indexes.resize(static_cast<size_t>(std::max(got, 0)));
  const std::string text = joinErrorLines(namesLastErrors(), indexes);
  // With nothing to copy the clipboard keeps what it held.
  if (!text.empty()) clipPutText(text);
}

HWND addControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x,
                int y, int w, int h, DWORD exStyle = 0) {
  HWND control = CreateWindowExW(
      exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, u(x), u(y), u(w), u(h), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // navProc then gives the control Tab, Enter on a button and Esc, which closes this window.
  namesAddKeyNavigation(control);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(s_ieFont.get()), TRUE);
  return control;
}

void onCreate(HWND hwnd) {
  s_ieWnd = hwnd;
  // showImportErrors has set s_ieDpi by now, so u() gives the final font height.
  if (!s_ieFont.get()) s_ieFont.create(u(kFontPx));
  addControl(hwnd, L"STATIC", L"以下行没有导入成功（可复制后修正再重贴）：", 0, kLabelId, 14, 10,
             620, 20);
  s_ieList =
      addControl(hwnd, L"LISTBOX", L"",
                 WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                 kListId, 14, 34, 700, 300, WS_EX_CLIENTEDGE);
  addControl(hwnd, L"BUTTON", L"复制全部", WS_TABSTOP, kCopyAllId, 14, 344, 96, 30);
  addControl(hwnd, L"BUTTON", L"复制选中", WS_TABSTOP, kCopySelectedId, 118, 344, 96, 30);
  addControl(hwnd, L"BUTTON", L"关闭", WS_TABSTOP, kCloseId, 618, 344, 96, 30);
  // Comes last, because filling needs the list and the font it measures with.
  ieFill();
}

// The list takes what the fixed margins leave. For a 700 by 400 client area at 96 DPI it is 672
// wide and 296 high and ends at 330; the buttons start at 348, with the close button at x = 700 -
// 14 - 96 = 590.
void onSize(HWND hwnd, int width, int height) {
  if (!s_ieList) return;
  MoveWindow(s_ieList, u(14), u(34), width - u(28), height - u(34) - u(70), TRUE);
  const int buttonsY = height - u(52);
  MoveWindow(GetDlgItem(hwnd, kCopyAllId), u(14), buttonsY, u(96), u(30), TRUE);
  MoveWindow(GetDlgItem(hwnd, kCopySelectedId), u(118), buttonsY, u(96), u(30), TRUE);
  MoveWindow(GetDlgItem(hwnd, kCloseId), width - u(14) - u(96), buttonsY, u(96), u(30), TRUE);
}

LRESULT CALLBACK ieProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      onCreate(hwnd);
      return 0;
    case WM_SIZE:
      onSize(hwnd, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ACTIVATE:
      // Skips an activation in the minimized state, which the high word reports.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && s_ieList) SetFocus(s_ieList);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kCopyAllId:
          clipPutText(joinErrorLines(namesLastErrors()));
          return 0;
        case kCopySelectedId:
          copySelected();
          return 0;
        case kCloseId:
          DestroyWindow(hwnd);
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // Without these resets ieFill and showImportErrors would go on using dead handles.
    case WM_DESTROY:
      s_ieWnd = nullptr;
      s_ieList = nullptr;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

bool registerClass(HINSTANCE instance) {
  return registerWindowClass(instance, ieProc, kClass);
}

}  // namespace

// Keeps at most one window: an open one is refilled and brought forward. As the window is owned by
// the names window, it stays above it and is destroyed with it.
void showImportErrors(HWND owner) {
  // The font is made once, at the DPI of the first showing.
  if (!s_ieFont.get()) s_ieDpi = static_cast<unsigned>(screenDpi());
  if (s_ieWnd && IsWindow(s_ieWnd)) {
    ieFill();
    // SW_SHOW would leave a minimized window minimized, hence SW_RESTORE.
    ShowWindow(s_ieWnd, IsIconic(s_ieWnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(s_ieWnd);
    return;
  }
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  if (!registerClass(instance)) return;
  // Cascaded over the names window, so that both titles stay in sight.
  RECT o{};
  GetWindowRect(owner, &o);
  HWND hwnd = CreateWindowExW(0, kClass, wideOf(kImportErrorsTitle).c_str(), WS_OVERLAPPEDWINDOW,
                              o.left + u(40), o.top + u(40), u(744), u(420), owner, nullptr,
                              instance, nullptr);
  if (!hwnd) return;
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
}

}  // namespace kavri
