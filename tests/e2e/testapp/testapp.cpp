// Test application for the end-to-end tests: one multi-line EDIT control whose text is
// written as UTF-8 to a file on every change, and whose caret rectangle (screen pixels,
// "left top right bottom") is written to a second file whenever it moves.
// Probe modes answer questions about other windows without showing anything:
//   --has-class=NAME        exit 0 when a top-level window of that class exists, else 1
//   --window-text=TITLE     print the texts of that window's children as UTF-8, exit 0 if found
//                           (with --class=NAME only a window of that class counts)
//   --resources=EXE         load EXE's icons 1 and 2 and its version as Windows does; print
//                           "icon ID SIZE R G B" (colour of the background beside the glyph)
//                           and "version A.B.C.D"
//   --post=CLASS:MSG        post message number MSG to the top-level window of CLASS, exit 0
//                           when it was posted
//   --inject=KEYS           press and release each key (a-z, space) with SendInput by key
//                           code, as an on-screen keyboard does, then exit 0
// Window options: --title=TEXT (default kavri-testapp), --password (a one-line password
// field instead of the multi-line editor).
#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr wchar_t kClass[] = L"kavri_testapp";
constexpr wchar_t kTitle[] = L"kavri-testapp";
constexpr UINT_PTR kCaretTimer = 1;
constexpr UINT kCaretPollMs = 30;
constexpr int kEditId = 100;

HWND s_edit = nullptr;
bool s_password = false;
std::wstring s_textFile;
std::wstring s_caretFile;
std::string s_lastCaret;

std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// Readers poll these files, so each write goes to a temporary file renamed over the old one.
void writeAtomically(const std::wstring& path, const std::string& bytes) {
  if (path.empty()) return;
  std::wstring tmp = path + L".tmp";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(f);
  if (ok) MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::wstring windowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

void writeText() {
  writeAtomically(s_textFile, toUtf8(windowText(s_edit)));
}

void writeCaretIfMoved() {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &info) || !info.hwndCaret) return;
  RECT r = info.rcCaret;
  MapWindowPoints(info.hwndCaret, nullptr, reinterpret_cast<POINT*>(&r), 2);
  char line[96];
  std::snprintf(line, sizeof(line), "%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
  if (line == s_lastCaret) return;
  s_lastCaret = line;
  writeAtomically(s_caretFile, s_lastCaret);
}

LRESULT CALLBACK appProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const DWORD style = s_password ? WS_CHILD | WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL
                                     : WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE |
                                           ES_AUTOVSCROLL | ES_WANTRETURN;
      s_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 0, 0, hwnd,
                               reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
      HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0,
                               L"Microsoft YaHei");
      SendMessageW(s_edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      SetTimer(hwnd, kCaretTimer, kCaretPollMs, nullptr);
      writeText();
      return 0;
    }
    case WM_SIZE:
      MoveWindow(s_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_ACTIVATE:
      SetFocus(s_edit);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
        writeText();
        writeCaretIfMoved();
      }
      return 0;
    case WM_TIMER:
      writeCaretIfMoved();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Value of "--name=" up to the next blank, or to the end for the last option.
std::wstring optionValue(int argc, wchar_t** argv, const std::wstring& name) {
  std::wstring prefix = L"--" + name + L"=";
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  }
  return {};
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
  std::string text = toUtf8(windowText(child));
  if (!text.empty()) std::printf("%s\n", text.c_str());
  return TRUE;
}

// Colour of pixel (2, size/2) of the icon drawn over white: the background of the badge.
bool iconSample(HMODULE module, int id, int size, int rgb[3]) {
  HICON icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (!icon) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = size;
  bi.bmiHeader.biHeight = -size;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bmp != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const unsigned char* px = static_cast<const unsigned char*>(bits) + ((size / 2) * size + 2) * 4;
    rgb[0] = px[2];
    rgb[1] = px[1];
    rgb[2] = px[0];
    SelectObject(dc, old);
    DeleteObject(bmp);
  }
  DeleteDC(dc);
  DestroyIcon(icon);
  return ok;
}

int printResources(const std::wstring& exe) {
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return 1;
  for (int id : {1, 2}) {
    for (int size : {16, 32}) {
      int rgb[3];
      if (iconSample(module, id, size, rgb)) {
        std::printf("icon %d %d %d %d %d\n", id, size, rgb[0], rgb[1], rgb[2]);
      }
    }
  }
  FreeLibrary(module);
  DWORD ignored = 0;
  DWORD n = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  std::string block(n, '\0');
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (n && GetFileVersionInfoW(exe.c_str(), 0, n, block.data()) &&
      VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &len) && info) {
    std::printf("version %d.%d.%d.%d\n", HIWORD(info->dwFileVersionMS),
                LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                LOWORD(info->dwFileVersionLS));
  }
  std::fflush(stdout);
  return 0;
}

// Key codes only, no characters and no extra information: what an on-screen keyboard sends.
int injectKeys(const std::wstring& keys) {
  for (wchar_t c : keys) {
    const WORD vk = c == L' ' ? VK_SPACE : static_cast<WORD>(towupper(c));
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    Sleep(30);
  }
  return 0;
}

int probe(int argc, wchar_t** argv, bool& handled) {
  handled = true;
  std::wstring cls = optionValue(argc, argv, L"has-class");
  if (!cls.empty()) return FindWindowW(cls.c_str(), nullptr) ? 0 : 1;
  std::wstring title = optionValue(argc, argv, L"window-text");
  if (!title.empty()) {
    std::wstring titleClass = optionValue(argc, argv, L"class");
    HWND w = FindWindowW(titleClass.empty() ? nullptr : titleClass.c_str(), title.c_str());
    if (!w) return 1;
    EnumChildWindows(w, printChild, 0);
    std::fflush(stdout);
    return 0;
  }
  std::wstring exe = optionValue(argc, argv, L"resources");
  if (!exe.empty()) return printResources(exe);
  std::wstring post = optionValue(argc, argv, L"post");
  if (const size_t colon = post.rfind(L':'); colon != std::wstring::npos) {
    HWND w = FindWindowW(post.substr(0, colon).c_str(), nullptr);
    const UINT msg = static_cast<UINT>(std::wcstoul(post.c_str() + colon + 1, nullptr, 10));
    return w && PostMessageW(w, msg, 0, 0) ? 0 : 1;
  }
  std::wstring keys = optionValue(argc, argv, L"inject");
  if (!keys.empty()) return injectKeys(keys);
  handled = false;
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool handled = false;
  int code = probe(argc, argv, handled);
  if (handled) return code;

  s_textFile = optionValue(argc, argv, L"text-file");
  s_caretFile = optionValue(argc, argv, L"caret-file");
  std::wstring title = optionValue(argc, argv, L"title");
  if (title.empty()) title = kTitle;
  for (int i = 1; i < argc; ++i)
    if (std::wstring(argv[i]) == L"--password") s_password = true;
  LocalFree(argv);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = appProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  if (!RegisterClassExW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(0, kClass, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 600, 300,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
