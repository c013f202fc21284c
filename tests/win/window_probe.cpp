// Reads and drives the controls of another program's window for the Wine tests of the
// management windows. Usage: kavri_window_probe ACTION TITLE CLASS ID [ARG...]
// (CLASS "-" for any class; ID of a child control, or of the command for "command"):
//   list     print the list box's lines as UTF-8, one a line
//   selected print the indexes of the list box's selected lines
//   text     print the control's text as UTF-8
//   checked  print 1 when the check box is checked, else 0
//   rect     print the control's screen rectangle "left top right bottom"; with ARG the
//            rectangle of that list box line
//   command  post WM_COMMAND ID to the window itself (a message box's IDYES, say)
//   hextent  print a list box's sideways scroll width and its client width
// Exits 0 when the window and the control were found, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void printUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  std::printf("%s\n", out.c_str());
}

// WM_GETTEXT: GetWindowTextW would not ask another process's edit box for its text.
std::wstring windowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

int list(HWND box) {
  const LRESULT count = SendMessageW(box, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring line(static_cast<size_t>(SendMessageW(box, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    line.resize(static_cast<size_t>(
        SendMessageW(box, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
    printUtf8(line);
  }
  return 0;
}

int rect(HWND control, const wchar_t* item) {
  RECT r{};
  if (item) {
    if (SendMessageW(control, LB_GETITEMRECT, std::wcstoul(item, nullptr, 10),
                     reinterpret_cast<LPARAM>(&r)) == LB_ERR)
      return 1;
    MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(control, &r);
  }
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  const std::wstring action = argv[1];
  const wchar_t* cls = std::wcscmp(argv[3], L"-") == 0 ? nullptr : argv[3];
  HWND window = FindWindowW(cls, argv[2]);
  if (!window) return 1;
  const int id = static_cast<int>(std::wcstol(argv[4], nullptr, 10));
  if (action == L"command") return PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 1;
  HWND control = GetDlgItem(window, id);
  if (!control) return 1;
  if (action == L"list") return list(control);
  if (action == L"selected") {
    for (LRESULT i = 0, n = SendMessageW(control, LB_GETCOUNT, 0, 0); i < n; ++i)
      if (SendMessageW(control, LB_GETSEL, i, 0) > 0) std::printf("%ld\n", static_cast<long>(i));
    return 0;
  }
  if (action == L"text") {
    printUtf8(windowText(control));
    return 0;
  }
  if (action == L"checked") {
    std::printf("%d\n", SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    return 0;
  }
  if (action == L"rect") return rect(control, argc > 5 ? argv[5] : nullptr);
  if (action == L"hextent") {  // how far a list box scrolls sideways, and its client width
    RECT client{};
    GetClientRect(control, &client);
    std::printf("%ld %ld\n", static_cast<long>(SendMessageW(control, LB_GETHORIZONTALEXTENT, 0, 0)),
                static_cast<long>(client.right));
    return 0;
  }
  return 2;
}
