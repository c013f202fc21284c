// System side of the application shell: paths of the executable, the autostart value under
// the Run key, the about box, uninstall and the restart that hands over to a new process.
// GUI thread only.
#pragma once

#include <windows.h>

#include <string>

namespace kavri {

extern HINSTANCE g_hInst;

// Full path of kavri.exe, and its directory ("." when the path holds no backslash).
std::wstring exePath();
std::wstring exeDir();
// ExpandEnvironmentStringsW into a 260-unit buffer; text unchanged when that fails.
std::wstring expandEnv(const std::wstring& text);
std::string wideToUtf8(const std::wstring& text);

// Autostart is on exactly when the value exists under the Run key, whatever it holds.
bool autorunEnabled();
// Deletes the value when on, writes the quoted path with " --minimized" when off.
// Failures are silent: the next menu's check mark shows the state.
void autorunToggle();

void showAbout(HWND owner);
// Confirms, saves, unhooks, removes the tray icon, starts uninstaller.exe and quits.
void uninstallApp(HWND owner);
// Saves the user data and starts a new process that waits for this one to end.
void appRestart();

// The management windows and the settings window, each brought to the front when it is already
// open.
void openNamesWindow();
void openLearnedWindow();
void openUserDirWindow();
void openSettingsWindow();

}  // namespace kavri
