// Reads the names windows of a running kavri.exe back for tests/e2e/test_names*.sh, and
// sets or reads the clipboard. Windows are found by class, controls by id.
//   --class=NAME --list=ID      the lines of list box ID, one per line (UTF-8)
//   --class=NAME --sel=ID       the selected indexes of list box ID, then "caret N"
//   --class=NAME --text=ID      the text of control ID (0: the window's own title)
//   --class=NAME --rect=ID      "left top right bottom" of control ID on the screen (0: the
//                               window's client area, -1: the whole window)
//   --class=NAME --enabled      exit 0 when the window accepts input
//   --clip-set=FILE             puts the UTF-8 text of FILE on the clipboard
//   --clip-get                  prints the clipboard's text (UTF-8)
// Exit 1 when the window or control is not there.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string toUtf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring fromUtf8(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::wstring option(int argc, wchar_t** argv, const std::wstring& name, bool* present = nullptr) {
  const std::wstring prefix = L"--" + name;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == prefix) {
      if (present) *present = true;
      return {};
    }
    if (arg.rfind(prefix + L"=", 0) == 0) {
      if (present) *present = true;
      return arg.substr(prefix.size() + 1);
    }
  }
  return {};
}

void print(const std::wstring& line) {
  std::printf("%s\n", toUtf8(line).c_str());
}

// WM_GETTEXT: GetWindowTextW does not ask a control of another process for its text.
std::wstring textOf(HWND hwnd) {
  const auto n = static_cast<size_t>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(n + 1, L'\0');
  text.resize(static_cast<size_t>(
      SendMessageW(hwnd, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

int listLines(HWND list) {
  const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::wstring line(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    line.resize(static_cast<size_t>(
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()))));
    print(line);
  }
  return 0;
}

int listSelection(HWND list) {
  const int n = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  std::vector<int> items(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) SendMessageW(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(items.data()));
  for (int i : items) std::printf("%d\n", i);
  std::printf("caret %d\n", static_cast<int>(SendMessageW(list, LB_GETCARETINDEX, 0, 0)));
  return 0;
}

int printRect(HWND window, HWND control) {
  RECT r{};
  if (control == window) {
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(control, &r);
  }
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
  return 0;
}

int setClipboard(const std::wstring& path) {
  FILE* in = _wfopen(path.c_str(), L"rb");
  if (!in) return 1;
  std::string bytes;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), in)) > 0;) bytes.append(chunk, n);
  std::fclose(in);
  const std::wstring text = fromUtf8(bytes);
  // SetClipboardData fails while the clipboard has no owner window.
  HWND owner =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!owner || !OpenClipboard(owner)) return 1;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  bool ok = false;
  if (block) {
    auto* p = static_cast<wchar_t*>(GlobalLock(block));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, p);
    GlobalUnlock(block);
    ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!ok) GlobalFree(block);
  }
  CloseClipboard();
  DestroyWindow(owner);
  return ok ? 0 : 1;
}

int getClipboard() {
  if (!OpenClipboard(nullptr)) return 1;
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  std::printf("%s", toUtf8(text).c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool present = false;
  const std::wstring clipFile = option(argc, argv, L"clip-set", &present);
  if (present) return setClipboard(clipFile);
  option(argc, argv, L"clip-get", &present);
  if (present) return getClipboard();

  const std::wstring cls = option(argc, argv, L"class");
  HWND window = FindWindowW(cls.c_str(), nullptr);
  if (!window) return 1;
  present = false;
  option(argc, argv, L"enabled", &present);
  if (present) return IsWindowEnabled(window) ? 0 : 1;
  for (const wchar_t* mode : {L"list", L"sel", L"text", L"rect"}) {
    present = false;
    const std::wstring id = option(argc, argv, mode, &present);
    if (!present) continue;
    const int n = _wtoi(id.c_str());
    HWND control = n <= 0 ? window : GetDlgItem(window, n);
    if (!control) return 1;
    const std::wstring m = mode;
    if (m == L"rect" && n < 0) {
      RECT r{};
      GetWindowRect(window, &r);
      std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
      std::fflush(stdout);
      return 0;
    }
    int rc = 0;
    if (m == L"list") rc = listLines(control);
    if (m == L"sel") rc = listSelection(control);
    if (m == L"text") print(textOf(control));
    if (m == L"rect") rc = printRect(window, control);
    std::fflush(stdout);
    return rc;
  }
  return 2;
}
