// Start-up of kavri.exe: remote-control options aimed at a running instance, the
// single-instance mutex, the hidden main window and the message loop.
#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>

#include "core/engine.h"
#include "core/symbol.h"
#include "front/hook_output.h"
#include "front/main_options.h"
#include "front/main_userdir.h"
#include "win/candidate.h"
#include "win/handles.h"
#include "win/hook.h"

namespace kavri {

HINSTANCE g_hInst = nullptr;

namespace {

constexpr wchar_t kMainClass[] = L"kavri_main";
constexpr wchar_t kInstanceMutex[] = L"Local\\kavri_instance";
constexpr wchar_t kCaption[] = L"kavri";
constexpr wchar_t kAlreadyRunning[] = L"kavri 已在运行（托盘图标）。";
constexpr int kAppIconId = 1;

// "--quit" gives the running instance 50 x 100 ms to close its main window.
constexpr int kQuitPolls = 50;
constexpr DWORD kQuitPollMs = 100;

bool hasOption(const wchar_t* cmdLine, const wchar_t* option) {
  return cmdLine != nullptr && std::wcsstr(cmdLine, option) != nullptr;
}

// Asks a running instance to close and waits for its main window to go away.
// Returns the exit code: 0 when none runs or it closed in time, 1 on time-out.
int quitRunningInstance() {
  HWND running = FindWindowW(kMainClass, nullptr);
  if (!running) return 0;
  PostMessageW(running, WM_CLOSE, 0, 0);
  for (int i = 0; i < kQuitPolls; ++i) {
    Sleep(kQuitPollMs);
    if (!IsWindow(running)) return 0;
  }
  return 1;
}

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The window is never shown: it is the target of "--quit" and, later, of tray callbacks.
HWND createMainWindow(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = wndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kAppIconId));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kMainClass;
  if (!RegisterClassExW(&wc)) return nullptr;
  return CreateWindowExW(0, kMainClass, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         10, 10, nullptr, nullptr, instance, nullptr);
}

std::string wideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring exeDir() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return dirOfModulePath(std::wstring(path, n < MAX_PATH ? n : 0));
}

std::wstring expandEnv(const std::wstring& text) {
  const DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0) return text;
  std::wstring out(n, L'\0');
  if (ExpandEnvironmentStringsW(text.c_str(), out.data(), n) == 0) return text;
  out.resize(n - 1);
  return out;
}

std::wstring ansiToWide(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

bool isDirectory(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> readPointerFile(const std::wstring& dir) {
  UniqueHandle file(CreateFileW((dir + L"\\kavri_userdir.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string bytes(kPointerFileMaxBytes, '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  return bytes;
}

std::wstring resolveUserDirFor(const MainOptions& options, const std::wstring& exe) {
  UserDirSources src;
  src.optionGiven = options.userDirGiven;
  src.optionValue = options.userDirValue;
  wchar_t env[260];
  const DWORD n = GetEnvironmentVariableW(L"KAVRI_USERDIR", env, 260);
  if (n >= 1 && n <= kEnvUserDirMaxChars) src.envValue = std::wstring(env, n);
  src.readPointerFile = [&exe] { return readPointerFile(exe); };
  src.ansiDecode = ansiToWide;
  src.expandEnv = expandEnv;
  src.isDirectory = isDirectory;
  src.createDirectory = [](const std::wstring& p) {
    return CreateDirectoryW(p.c_str(), nullptr) != 0;
  };
  src.exeDir = exe;
  const UserDirChoice choice = resolveUserDir(src);
  if (!choice.warning.empty())
    MessageBoxW(nullptr, choice.warning.c_str(), kCaption, MB_ICONWARNING);
  return choice.dir;
}

// The engine and the symbol table on the data beside the executable and the user data.
bool startEngine(const MainOptions& options) {
  const std::wstring exe = exeDir();
  g_app.dataDir = exe + L"\\data";
  g_app.userDir = resolveUserDirFor(options, exe);
  const std::string dataUtf8 = wideToUtf8(g_app.dataDir);
  if (!g_eng.init(dataUtf8, wideToUtf8(g_app.userDir))) {
    MessageBoxW(nullptr, L"初始化失败：缺少 data\\syllables.txt 或 data\\dict_sys.txt", kCaption,
                MB_ICONERROR);
    return false;
  }
  symbolLoad(dataUtf8);
  return true;
}

// The candidate window, then the keyboard hook that drives it.
bool startKeyboard(HINSTANCE instance) {
  candInit(instance);
  if (hookInstall()) return true;
  MessageBoxW(nullptr, L"键盘钩子安装失败", kCaption, MB_ICONERROR);
  return false;
}

int runMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace
}  // namespace kavri

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int) {
  using namespace kavri;
  if (hasOption(cmdLine, L"--quit")) return quitRunningInstance();

  // Held until the process ends; the system releases it even after a crash.
  UniqueHandle instanceMutex(CreateMutexW(nullptr, TRUE, kInstanceMutex));
  if (instanceMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxW(nullptr, kAlreadyRunning, kCaption, MB_ICONINFORMATION);
    return 0;
  }

  g_hInst = instance;
  if (!startEngine(parseMainOptions(cmdLine ? cmdLine : L""))) return 1;
  if (!createMainWindow(instance)) return 1;
  if (!startKeyboard(instance)) return 1;
  const int rc = runMessageLoop();
  hookRemove();
  g_eng.persistUserData();
  return rc;
}
