#include "win/userdir_window.h"

#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "front/main_texts.h"
#include "front/userdir_move.h"
#include "win/handles.h"
#include "win/main_app.h"
#include "win/main_system.h"
#include "win/window_common.h"

namespace kavri {

namespace {

constexpr wchar_t kUdClass[] = L"kavri_userdir";
constexpr wchar_t kPointerName[] = L"kavri_userdir.txt";
// In UTF-16 units. The edit box's limit and the buffer in udSave both come from this value and
// have to agree, or a long path would be cut when read.
constexpr int kEditMaxUnits = 1024;

enum : int {
  kIdCurrent = 2501,
  kIdEdit = 2502,
  kIdBrowse = 2503,
  kIdMigrate = 2504,
  kIdHelp = 2505,
  kIdSave = 2506,
  kIdRestore = 2507,
  kIdClose = 2508,
  kIdStatus = 2509,
  kIdCurrentLabel = 2510,
  kIdNewLabel = 2511,
};

// Set in WM_CREATE and cleared in WM_DESTROY, so a non-null value stands for an open window.
HWND s_udWnd = nullptr;
WindowFont s_udFont;
int s_udDpi = 96;

// Scales a length given for 96 DPI to the screen's, rounded to nearest: u(14) is 21 at 144 DPI and
// 18 at 120, from 17.5.
int u(int n) {
  return MulDiv(n, s_udDpi, 96);
}

void setStatus(const std::wstring& text) {
  SetDlgItemTextW(s_udWnd, kIdStatus, text.c_str());
}

std::wstring lowerWide(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

bool isDirectory(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would make a missing path
  // look like a folder.
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path the system opens for an existing directory, links and junctions followed, without
// the "\\?\" prefix; empty when the directory cannot be opened.
std::wstring finalDirPath(const std::wstring& dir) {
  UniqueHandle handle(CreateFileW(dir.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return {};
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(handle.get(), path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = GetFinalPathNameByHandleW(handle.get(), path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// The executable's directory, or nothing when its path has no backslash.
std::optional<std::wstring> exeDirStrict() {
  const std::wstring path = exePath();
  const size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) return std::nullopt;
  // Without the trailing backslash, which the callers add: "C:\kavri\kavri.exe" gives "C:\kavri".
  return path.substr(0, cut);
}

// Nothing when the file cannot be opened, an empty string when it is empty. udSave relies on the
// difference to choose between rewriting the old pointer and deleting the new one.
std::optional<std::string> readPointerBytes(const std::wstring& path) {
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  return bytes;
}

// Created anew and written whole; false when any byte is missing.
bool writeWholeFile(const std::wstring& path, const std::string& bytes) {
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD written = 0;
  if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    return false;
  return written == bytes.size();
}

// The file operations moveUserFiles works with, passed as functions so that the move itself makes
// no Win32 calls through this window.
UserDirMoveFs windowsFs() {
  UserDirMoveFs fs;
  fs.listFiles = [](const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      // Subfolders are left out, which also drops the "." and ".." entries.
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
  };
  fs.exists = [](const std::wstring& p) {
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  fs.copyNew = [](const std::wstring& from, const std::wstring& to) {
    // TRUE makes the copy fail when the destination exists, so a file already in the new folder is
    // not overwritten.
    return CopyFileW(from.c_str(), to.c_str(), TRUE) != 0;
  };
  fs.lower = lowerWide;
  return fs;
}

void restartOrTell(const std::wstring& question, const wchar_t* laterStatus) {
  if (MessageBoxW(s_udWnd, question.c_str(), kAppCaption, MB_ICONQUESTION | MB_YESNO) == IDYES) {
    // WM_DESTROY clears s_udWnd here, so no status may be set after this; hence the return.
    DestroyWindow(s_udWnd);
    appRestart();
    return;
  }
  setStatus(laterStatus);
}

void udSave() {
  std::wstring edit(kEditMaxUnits + 1, L'\0');
  edit.resize(static_cast<size_t>(
      GetDlgItemTextW(s_udWnd, kIdEdit, edit.data(), static_cast<int>(edit.size()))));
  const bool migrate = IsDlgButtonChecked(s_udWnd, kIdMigrate) == BST_CHECKED;
  const std::wstring current = appRoot().userDir;
  std::wstring status;
  const std::optional<std::wstring> dir = exeDirStrict();
  const std::optional<UserDirTarget> target = userDirTarget(
      {edit, current, migrate, dir.value_or(L".")}, expandEnv, isDirectory,
      [](const std::wstring& p) { return CreateDirectoryW(p.c_str(), nullptr) != 0; }, lowerWide,
      status, finalDirPath);
  if (!target) {
    setStatus(status);
    return;
  }
  const bool copying = migrate && !sameUserDir(target->dir, current, lowerWide, finalDirPath);
  // The copy must hold every word typed so far; a dictionary the writer could not write
  // (a synchronisation client holding it) would be copied stale.
  if (copying && !saveAndWait()) {
    setStatus(kUdSaveUserDataFailedText);
    return;
  }
  if (!dir) {
    setStatus(kUdPointerFailedText);
    return;
  }
  const std::wstring pointer = *dir + L"\\" + kPointerName;
  const std::optional<std::string> before = readPointerBytes(pointer);
  if (!writeWholeFile(pointer, wideToUtf8(target->pointerText))) {
    setStatus(kUdPointerFailedText);
    return;
  }
  std::optional<UserDirMoveResult> moved;
  if (copying) {
    moved = moveUserFiles(current, target->dir, windowsFs());
    if (!moved->failedEssential.empty()) {
      // Without its dictionary the new folder must not become the one in use.
      const bool restored =
          before ? writeWholeFile(pointer, *before) : DeleteFileW(pointer.c_str()) != 0;
      setStatus(udEssentialFailedText(moved->failedEssential, restored));
      return;
    }
  }
  restartOrTell(udSavedQuestion(moved), kUdSavedNoRestartText);
}

// Moves no user files: they stay in the folder used so far, and only the pointer to it goes.
void udRestoreDefault() {
  const std::optional<std::wstring> dir = exeDirStrict();
  if (!dir) {
    setStatus(kUdNoExePathText);
    return;
  }
  if (!DeleteFileW((*dir + L"\\" + kPointerName).c_str())) {
    setStatus(kUdNoPointerText);
    return;
  }
  restartOrTell(kUdRestoreQuestion, kUdRestoredNoRestartText);
}

// The folder picker; the chosen folder goes into the edit box.
void udBrowse(HWND owner) {
  // The new dialog style needs COM in a single-threaded apartment on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = kUdBrowseTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH] = {};
    // A choice without a file system path leaves the edit box as it was.
    if (SHGetPathFromIDListW(list, path) && path[0]) SetDlgItemTextW(owner, kIdEdit, path);
    CoTaskMemFree(list);
  }
  // Balances only a successful call. S_FALSE, for a thread already initialised, counts as success
  // and needs its own CoUninitialize; a refused change of mode does not.
  if (SUCCEEDED(com)) CoUninitialize();
}

// Position and size are in 96 DPI units and scaled here. For a child window the menu parameter
// carries the control id.
HWND addControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle,
                int id, int x, int y, int w, int h) {
  return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, u(x), u(y), u(w), u(h),
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                         nullptr);
}

// Creation order is the tab order: the edit box, browse, the check box, then the buttons.
void createControls(HWND hwnd) {
  addControl(hwnd, L"STATIC", kUdCurrentLabel, 0, 0, kIdCurrentLabel, 16, 12, 320, 20);
  addControl(hwnd, L"STATIC", appRoot().userDir.c_str(), SS_PATHELLIPSIS, 0, kIdCurrent, 32, 36,
             700, 20);
  addControl(hwnd, L"STATIC", kUdNewLabel, 0, 0, kIdNewLabel, 16, 64, 620, 20);
  HWND edit = addControl(hwnd, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kIdEdit,
                         16, 88, 600, 24);
  SendMessageW(edit, EM_LIMITTEXT, kEditMaxUnits, 0);
  addControl(hwnd, L"BUTTON", kUdBrowseText, WS_TABSTOP, 0, kIdBrowse, 628, 87, 90, 26);
  addControl(hwnd, L"BUTTON", kUdMigrateText, WS_TABSTOP | BS_AUTOCHECKBOX, 0, kIdMigrate, 16, 122,
             620, 22);
  CheckDlgButton(hwnd, kIdMigrate, BST_CHECKED);
  addControl(hwnd, L"STATIC", kUdHelpText, 0, 0, kIdHelp, 16, 150, 710, 44);
  addControl(hwnd, L"BUTTON", kUdSaveText, WS_TABSTOP, 0, kIdSave, 16, 206, 110, 30);
  addControl(hwnd, L"BUTTON", kUdRestoreText, WS_TABSTOP, 0, kIdRestore, 136, 206, 96, 30);
  addControl(hwnd, L"BUTTON", kUdCloseText, WS_TABSTOP, 0, kIdClose, 648, 206, 80, 30);
  addControl(hwnd, L"STATIC", L"", 0, 0, kIdStatus, 16, 246, 710, 20);
  // Comes last, because it reaches only the children that already exist.
  setFontOnChildren(hwnd, s_udFont.get());
}

LRESULT CALLBACK udProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      s_udWnd = hwnd;
      createControls(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      s_udWnd = nullptr;
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdBrowse:
          udBrowse(hwnd);
          break;
        case kIdSave:
          udSave();
          break;
        case kIdRestore:
          udRestoreDefault();
          break;
        case kIdClose:
        case IDCANCEL:  // Esc
          DestroyWindow(hwnd);
          break;
        default:
          break;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool registerClass(HINSTANCE instance) {
  return registerWindowClass(instance, udProc, kUdClass);
}

}  // namespace

void userDirShow(HINSTANCE instance) {
  if (!s_udWnd || !IsWindow(s_udWnd)) {
    s_udDpi = screenDpi();
    // Made once and kept after the window closes, so a reopened window finds it ready for
    // createControls.
    if (!s_udFont.get()) s_udFont.create(u(14));
    if (!registerClass(instance)) return;
    CreateWindowExW(0, kUdClass, kUdTitle, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                    CW_USEDEFAULT, CW_USEDEFAULT, u(760), u(330), nullptr, nullptr, instance,
                    nullptr);
    // The handle comes from WM_CREATE, which is sent before CreateWindowExW returns, so the call's
    // own result is not needed.
    if (!s_udWnd) return;
  }
  ShowWindow(s_udWnd, IsIconic(s_udWnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(s_udWnd);
  SetFocus(GetDlgItem(s_udWnd, kIdEdit));
}

// With no window open the handle is null and the answer is false, so the message loop can ask
// without checking first.
bool userDirDialogMessage(MSG& msg) {
  return routeDialogKeys(s_udWnd, msg);
}

}  // namespace kavri
