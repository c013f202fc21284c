// Start-up of kavri.exe: remote-control options aimed at a running instance, the
// single-instance mutex, the data and user data directories, the hidden main window with
// its tray icon, the keyboard hook, the first-run welcome and the message loop.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "core/diag.h"
#include "front/main_options.h"
#include "front/main_texts.h"
#include "front/main_userdir.h"
#include "win/candidate.h"
#include "win/candidate_fit.h"
#include "win/handles.h"
#include "win/hook.h"
#include "win/learned_window.h"
#include "win/main_app.h"
#include "win/main_demo.h"
#include "win/main_system.h"
#include "win/main_tray.h"
#include "win/names_window.h"
#include "win/settings_window.h"
#include "win/uia_caret.h"
#include "win/userdir_window.h"

namespace kavri {

HINSTANCE g_hInst = nullptr;

namespace {

constexpr wchar_t kMainClass[] = L"kavri_main";
constexpr wchar_t kInstanceMutex[] = L"Local\\kavri_instance";
constexpr int kAppIconId = 1;

// "--quit" gives the running instance 50 x 100 ms to close its main window.
constexpr int kQuitPolls = 50;
constexpr DWORD kQuitPollMs = 100;
// "--wait-start" waits this long for the previous instance to release the mutex, then
// starts anyway.
constexpr DWORD kWaitStartMs = 10100;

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

// Serves an option that only talks to a running instance or writes a report; nullopt
// when none applies and the start-up goes on.
std::optional<int> serveRemote(const MainOptions& options) {
  const RemoteStep step =
      planRemote(options, [] { return FindWindowW(kMainClass, nullptr) != nullptr; });
  switch (step.action) {
    case RemoteAction::postDemoCand:
      PostMessageW(FindWindowW(kMainClass, nullptr), kMsgDemoCand, 0, 0);
      return 0;
    case RemoteAction::postDemoSymbol:
      PostMessageW(FindWindowW(kMainClass, nullptr), kMsgDemoSymbol, step.wParam, 0);
      return 0;
    case RemoteAction::quitRunning:
      return quitRunningInstance();
    case RemoteAction::quitNothing:
      return 0;
    case RemoteAction::symbolProbe:
      return writeSymbolProbe(options.symbolProbeInput);
    case RemoteAction::uiaProbe:
      return writeUiaProbe();
    case RemoteAction::none:
      break;
  }
  return std::nullopt;
}

// Takes the instance mutex into `mutex`, held until the shutdown has finished (the system
// releases it even after a crash). Returns the exit code when this process must not start.
std::optional<int> acquireInstance(bool waitStart, UniqueHandle& mutex) {
  mutex.reset(CreateMutexW(nullptr, TRUE, kInstanceMutex));
  if (waitStart) {
    if (!mutex) return 1;
    // A restarting instance releases the mutex as the last step of its shutdown; waiting on
    // it (rather than polling for it to vanish) takes over the moment that happens. After
    // about 10 s start anyway, keeping the handle.
    if (GetLastError() == ERROR_ALREADY_EXISTS) WaitForSingleObject(mutex.get(), kWaitStartMs);
    return std::nullopt;
  }
  // A failed creation is not a reason to refuse the start.
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxW(nullptr, kAlreadyRunningText, kAppCaption, MB_ICONINFORMATION);
    return 0;
  }
  return std::nullopt;
}

// Per-monitor DPI awareness where the system has it, else the older system-wide forms.
void setDpiAwareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    auto setContext = reinterpret_cast<SetContextFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (setContext && setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)))) return;
  }
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    auto setAwareness = reinterpret_cast<SetAwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    constexpr int kPerMonitorDpiAware = 2;
    if (setAwareness && setAwareness(kPerMonitorDpiAware) >= 0) return;
  }
  SetProcessDPIAware();
}

void startCaretTracking() {
  uiaWarmup();
  SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, fgFocusProc, 0, 0,
                  WINEVENT_OUTOFCONTEXT);
  SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, fgFocusProc, 0, 0,
                  WINEVENT_OUTOFCONTEXT);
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
  wchar_t env[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"KAVRI_USERDIR", env, MAX_PATH);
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
    MessageBoxW(nullptr, choice.warning.c_str(), kAppCaption, MB_ICONWARNING);
  return choice.dir;
}

// The engine and the symbol table on the data beside the executable and the user data.
bool startEngine(const MainOptions& options) {
  AppRoot& app = appRoot();
  const std::wstring exe = exeDir();
  app.dataDir = exe + L"\\data";
  app.userDir = resolveUserDirFor(options, exe);
  const std::string dataUtf8 = wideToUtf8(app.dataDir);
  if (!app.engine.init(dataUtf8, wideToUtf8(app.userDir))) {
    MessageBoxW(nullptr, kInitFailedText, kAppCaption, MB_ICONERROR);
    return false;
  }
  app.symbols.symbolLoad(dataUtf8);
  // Without the tables the output stays Simplified; nothing else depends on them.
  if (std::string why; !app.session.loadScript(dataUtf8, why))
    dbgLogA("SCRIPT %s: %s", kScriptFileName, why.c_str());
  return true;
}

// Never shown: it owns the tray icon and is the target of "--quit" and the menu commands.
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
  return CreateWindowExW(0, kMainClass, kAppCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, 10, 10, nullptr, nullptr, instance, nullptr);
}

// The candidate window, then the keyboard hook that drives it.
bool startKeyboard(HINSTANCE instance) {
  candInit(instance, turnCandidatePage);
  candApplySettings(appRoot().engine.settings());
  appRoot().session.setFit(&candidateFit());
  hookSetOwnWindow(appRoot().mainWindow);
  if (hookInstall(appRoot().session, applyReply)) return true;
  MessageBoxW(nullptr, kHookFailedText, kAppCaption, MB_ICONERROR);
  return false;
}

void openRequestedWindows(const MainOptions& options) {
  if (options.config) openNamesWindow();
  if (options.demoImportErrors) cfgDemoImportErrors(g_hInst);
  if (options.learn) openLearnedWindow();
  if (options.userDirWindow) openUserDirWindow();
  if (options.settings) openSettingsWindow();
}

// "CurrentBuild" of the running Windows; nullopt when it cannot be read.
std::optional<std::wstring> windowsBuild() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  wchar_t value[32] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);  // room kept for the terminator
  DWORD type = 0;
  const LONG rc =
      RegQueryValueExW(key, L"CurrentBuild", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(value);
}

// Once per user data directory: the balloon, the message, then the marker.
void showWelcomeOnce() {
  const std::wstring marker = appRoot().userDir + L"\\" + kWelcomeMarkerName;
  if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  trayShowWelcomeBalloon();
  const int answer = MessageBoxW(nullptr, welcomeText(windowsBuild()).c_str(), kWelcomeCaption,
                                 MB_ICONINFORMATION | MB_YESNO);
  UniqueHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (answer == IDYES) openNamesWindow();
}

// The arguments after the program's name, split by the system's rules: a quoted path with
// blanks is one argument, and no option is found inside another argument.
std::vector<std::wstring> commandArguments() {
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  return args;
}

int runMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (learnDialogMessage(msg) || userDirDialogMessage(msg) || settingsDialogMessage(msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace
}  // namespace kavri

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace kavri;
  const MainOptions options = parseMainOptions(commandArguments());
  if (const std::optional<int> served = serveRemote(options)) return *served;

  UniqueHandle instanceMutex;
  if (const std::optional<int> refused = acquireInstance(options.waitStart, instanceMutex))
    return *refused;

  g_hInst = instance;
  setDpiAwareness();
  startCaretTracking();
  // The core's word on the user's files (a failed save, a dictionary kept aside).
  appRoot().engine.setDiagSink([](const std::string& line) { dbgLogA("%s", line.c_str()); });
  if (!startEngine(options)) return 1;
  HWND mainWindow = createMainWindow(instance);
  if (!mainWindow) return 1;
  appRoot().mainWindow = mainWindow;
  trayAdd(mainWindow);
  if (!startKeyboard(instance)) {
    trayRemove();
    return 1;
  }
  openRequestedWindows(options);
  runStartupDemos(options);
  if (!options.minimized) showWelcomeOnce();
  const int rc = runMessageLoop();
  hookRemove();
  stopSaving();
  trayRemove();
  // Last: a new instance waiting to take over ("--wait-start") starts now.
  ReleaseMutex(instanceMutex.get());
  instanceMutex.reset();
  return rc;
}
