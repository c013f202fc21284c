// Paths, autostart, about box, uninstall and restart of the application shell.
#include "win/main_system.h"

#include <shellapi.h>

#include "core/engine.h"
#include "core/symbol.h"
#include "front/main_texts.h"
#include "front/main_userdir.h"
#include "win/handles.h"
#include "win/hook.h"
#include "win/learned_window.h"
#include "win/main_app.h"
#include "win/main_tray.h"
#include "win/names_window.h"
#include "win/settings_window.h"
#include "win/userdir_window.h"

namespace kavri {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Owner of an open registry key.
class UniqueKey {
 public:
  UniqueKey() = default;
  ~UniqueKey() {
    if (key_) RegCloseKey(key_);
  }
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;
  // For an empty owner only: the open call writes straight into key_, so a key already held would
  // be lost without being closed.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// The Run key is opened under the current user's hive, with query and set rights together, so that
// one handle serves both the check and the change.
bool openRunKey(UniqueKey& key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.out()) ==
         ERROR_SUCCESS;
}

// True for a directory of that name as well, since only the presence of attributes is tested.
bool fileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::wstring exePath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A path that does not fit is cut and reported as n == MAX_PATH, and a failure as 0; both give
  // an empty string rather than a partial path.
  return std::wstring(path, n < MAX_PATH ? n : 0);
}

std::wstring exeDir() {
  return dirOfModulePath(exePath());
}

std::wstring expandEnv(const std::wstring& text) {
  wchar_t out[MAX_PATH];
  const DWORD n = ExpandEnvironmentStringsW(text.c_str(), out, MAX_PATH);
  // On success n counts the terminator: four characters give n = 5 and a string of 4. An n above
  // MAX_PATH is the size needed, with no usable text in the buffer.
  if (n < 1 || n > MAX_PATH) return text;
  return std::wstring(out, n - 1);
}

std::string wideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures. With an explicit length n leaves out the terminator, so a single
  // U+00E9 gives n = 2, exactly the size of the string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

bool autorunEnabled() {
  UniqueKey key;
  if (!openRunKey(key)) return false;
  return RegQueryValueExW(key.get(), kAutorunValueName, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

void autorunToggle() {
  // Read before the key is opened here, because autorunEnabled opens and closes its own handle.
  const bool wasOn = autorunEnabled();
  UniqueKey key;
  if (!openRunKey(key)) return;
  if (wasOn) {
    RegDeleteValueW(key.get(), kAutorunValueName);
    return;
  }
  const std::wstring command = autorunCommand(exePath());
  // REG_SZ data is sized in bytes with its terminator: a command of 10 characters is stored as 22
  // bytes.
  RegSetValueExW(key.get(), kAutorunValueName, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
}

void showAbout(HWND owner) {
  const std::wstring text =
      aboutText(formatBuildStamp(__DATE__, __TIME__), appRoot().symbols.symbolLoaded(),
                appRoot().symbols.symbolGlyphCount(), appRoot().userDir);
  MessageBoxW(owner, text.c_str(), kAboutCaption, MB_ICONINFORMATION);
}

void uninstallApp(HWND owner) {
  const std::wstring dir = exeDir();
  const std::wstring uninstaller = dir + L"\\" + kUninstallerName;
  // Checked before anything is shut down, so a missing uninstaller leaves the program running as
  // before.
  if (!fileExists(uninstaller)) {
    MessageBoxW(owner, uninstallMissingText(dir, appRoot().userDir).c_str(), kAppCaption,
                MB_ICONWARNING);
    return;
  }
  if (MessageBoxW(owner, uninstallConfirmText(appRoot().userDir).c_str(), kUninstallCaption,
                  MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
    return;
  // The hook goes first, so that no typing adds user data behind the last save. wWinMain repeats
  // these three calls after the message loop; by then stopSaving has no writer left and trayRemove
  // finds no window.
  hookRemove();
  stopSaving();
  trayRemove();
  ShellExecuteW(nullptr, L"open", uninstaller.c_str(), kUninstallerArgs, nullptr, SW_SHOWNORMAL);
  PostQuitMessage(0);
}

void appRestart() {
  // Not stopSaving: if the new process cannot be created, this instance carries on and must still
  // be able to save.
  saveAndWait();
  // The new process waits for the instance mutex, which this one releases as the last step
  // of its shutdown (main.cpp), so the two never run their hooks and tray icons together.
  std::wstring command = restartCommand(exePath());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  SetLastError(0);
  // CreateProcessW may write into the command line, hence the modifiable string.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    MessageBoxW(nullptr, restartFailedText(GetLastError()).c_str(), kAppCaption, MB_ICONWARNING);
    return;
  }
  // Both handles are owned only to be closed on return, which does not end the new process.
  UniqueHandle thread(process.hThread);
  UniqueHandle child(process.hProcess);
  // Our own window: the new process has none until it owns the mutex, but a search by class
  // must never pick another instance's.
  if (HWND main = appRoot().mainWindow) PostMessageW(main, WM_CLOSE, 0, 0);
}

void openNamesWindow() {
  cfgShow(g_hInst);
}

void openLearnedWindow() {
  learnShow(g_hInst);
}

void openUserDirWindow() {
  userDirShow(g_hInst);
}

void openSettingsWindow() {
  settingsShow(g_hInst);
}

}  // namespace kavri
