#include "win/settings_window.h"

#include "front/names_layout.h"
#include "front/settings_form.h"
#include "win/candidate.h"
#include "win/dpi.h"
#include "win/main_app.h"
#include "win/main_system.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kSettingsClass[] = L"kavri_settings";

HWND s_wnd = nullptr;
WindowFont s_font;
unsigned s_dpi = 96;

FormLayout currentLayout(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  const HGDIOBJ old = dc ? SelectObject(dc, s_font.get()) : nullptr;
  FormLayout layout = settingsFormLayout(s_dpi, [dc](const std::wstring& text) {
    SIZE size{};
    if (!dc || !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
      return static_cast<int>(text.size()) * 14;
    return static_cast<int>(size.cx);
  });
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  return layout;
}

HWND createControl(HWND parent, const FormControl& c) {
  const wchar_t* cls = L"STATIC";
  DWORD style = 0;
  switch (c.kind) {
    case FormKind::group:
      cls = L"BUTTON";
      style = BS_GROUPBOX;
      break;
    case FormKind::check:
      cls = L"BUTTON";
      style = BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case FormKind::note:
    case FormKind::label:
      style = SS_LEFT | SS_NOPREFIX;
      break;
    case FormKind::combo:
      cls = L"COMBOBOX";
      style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
      break;
    case FormKind::button:
      cls = L"BUTTON";
      style = BS_PUSHBUTTON | WS_TABSTOP;
      break;
  }
  HWND w =
      CreateWindowExW(0, cls, c.text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), g_hInst, nullptr);
  for (const std::wstring& item : c.items)
    SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  return w;
}

// The controls show the settings in memory and the Run key.
void showValues(HWND hwnd) {
  const Settings& s = appRoot().engine.settings();
  const bool autostart = autorunEnabled();
  for (const FormControl& c : settingsControls()) {
    HWND w = GetDlgItem(hwnd, c.id);
    if (c.kind == FormKind::combo)
      SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(formValue(s, autostart, c.id)), 0);
    if (c.kind == FormKind::check)
      SendMessageW(w, BM_SETCHECK, formValue(s, autostart, c.id) ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableWindow(w, formEnabled(s, c.id));
  }
}

// Sizes the window to the layout's client area and moves every control there.
void layoutControls(HWND hwnd) {
  const FormLayout layout = currentLayout(hwnd);
  const auto& controls = settingsControls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const FormRect& r = layout.rects[i];
    int h = r.h;
    if (controls[i].kind == FormKind::combo) h += scaleForDpi(160, s_dpi);  // the drop-down
    MoveWindow(GetDlgItem(hwnd, r.id), r.x, r.y, r.w, h, TRUE);
  }
  RECT frame{0, 0, layout.width, layout.height};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A control changed: the settings follow, the candidate window and the keys use them from
// the next key on, and the writer saves them.
void onChanged(HWND hwnd, int id, HWND control) {
  if (id == kSetAutostart) {
    const bool want = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (want != autorunEnabled()) autorunToggle();
    showValues(hwnd);
    return;
  }
  const FormKind kind = [id] {
    for (const FormControl& c : settingsControls())
      if (c.id == id) return c.kind;
    return FormKind::label;
  }();
  int value = 0;
  if (kind == FormKind::combo)
    value = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
  else if (kind == FormKind::check)
    value = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  else
    return;
  if (value < 0) return;
  Settings& s = appRoot().engine.settings();
  applyFormValue(s, id, value);
  candApplySettings(s);
  showValues(hwnd);
  scheduleSave();
}

void applyDpi(HWND hwnd, unsigned dpi) {
  s_dpi = dpi;
  s_font.create(settingsFontPx(dpi));
  setFontOnChildren(hwnd, s_font.get());
  layoutControls(hwnd);
}

LRESULT CALLBACK settingsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      for (const FormControl& c : settingsControls()) createControl(hwnd, c);
      applyDpi(hwnd, dpiForWindow(hwnd));
      showValues(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      s_wnd = nullptr;
      return 0;
    case WM_ACTIVATE:
      // The Run key may have changed from the tray meanwhile.
      if (LOWORD(wParam) != WA_INACTIVE) showValues(hwnd);
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kSetClose || id == IDCANCEL) {
        DestroyWindow(hwnd);
        return 0;
      }
      if (code == BN_CLICKED || code == CBN_SELCHANGE)
        onChanged(hwnd, id, reinterpret_cast<HWND>(lParam));
      return 0;
    }
    case WM_DPICHANGED: {
      const unsigned dpi = LOWORD(wParam);
      if (dpi == 0) break;
      const RECT* r = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOACTIVATE | SWP_NOZORDER);
      applyDpi(hwnd, dpi);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void bringToFront(HWND hwnd) {
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(GetDlgItem(hwnd, kSetFlatRising));
}

}  // namespace

void settingsShow(HINSTANCE instance) {
  if (s_wnd && IsWindow(s_wnd)) {
    bringToFront(s_wnd);
    return;
  }
  if (!registerWindowClass(instance, settingsProc, kSettingsClass)) return;
  s_dpi = static_cast<unsigned>(screenDpi());
  s_wnd = CreateWindowExW(0, kSettingsClass, kSettingsTitle,
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                          CW_USEDEFAULT, scaleForDpi(480, s_dpi), scaleForDpi(600, s_dpi), nullptr,
                          nullptr, instance, nullptr);
  if (!s_wnd) return;
  bringToFront(s_wnd);
}

bool settingsDialogMessage(MSG& msg) {
  return routeDialogKeys(s_wnd, msg);
}

}  // namespace kavri
