// The texts and plain choices of the application shell: the first-run welcome (chosen by
// the Windows build), the about box, the tray tooltip and menu, the shell's message boxes,
// the command lines it registers or starts, and the symbol probe report.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/symbol.h"

namespace kavri {

inline constexpr wchar_t kAppCaption[] = L"kavri";

// Start-up messages.
inline constexpr wchar_t kAlreadyRunningText[] = L"kavri 已在运行（托盘图标）。";
inline constexpr wchar_t kInitFailedText[] =
    L"初始化失败：缺少 data\\syllables.txt 或 data\\dict_sys.txt";
inline constexpr wchar_t kHookFailedText[] = L"键盘钩子安装失败";

// First-run welcome.
inline constexpr wchar_t kWelcomeMarkerName[] = L"welcome_done";
inline constexpr wchar_t kWelcomeCaption[] = L"kavri 使用入门";
inline constexpr wchar_t kWelcomeBalloonTitle[] = L"kavri 已启动";
extern const wchar_t kWelcomeBalloonText[];
// Builds above this are Windows 11, whose taskbar lets tray icons be dragged out.
inline constexpr unsigned kLastWindows10Build = 21999;

// The welcome message for the registry's "CurrentBuild" string (nullopt when it cannot be
// read): the paragraph for that build followed by the quick-start text.
std::wstring welcomeText(const std::optional<std::wstring>& currentBuild);

// "Dec 15 2026 10:05:00" from the compiler's __DATE__ and __TIME__ (day padding dropped).
std::wstring formatBuildStamp(const char* date, const char* time);
inline constexpr wchar_t kAboutCaption[] = L"关于 kavri";
std::wstring aboutText(const std::wstring& buildStamp, bool symbolsLoaded, size_t glyphCount,
                       const std::wstring& userDir);

// Tray icon: resource id and tooltip for the input mode.
int trayIconId(bool chineseMode);
std::wstring trayTip(bool chineseMode);

// Tray menu command ids.
inline constexpr unsigned kCmdChineseMode = 100;
inline constexpr unsigned kCmdAutorun = 101;
inline constexpr unsigned kCmdExit = 102;
inline constexpr unsigned kCmdNames = 103;
inline constexpr unsigned kCmdUninstall = 104;
inline constexpr unsigned kCmdAbout = 105;
inline constexpr unsigned kCmdLearned = 106;
inline constexpr unsigned kCmdUserDir = 107;
inline constexpr unsigned kCmdSettings = 108;
// The output scripts, in the order of OutputScript: kCmdScriptFirst + its value.
inline constexpr unsigned kCmdScriptFirst = 120;
inline constexpr unsigned kCmdScriptLast = kCmdScriptFirst + 3;

struct TrayMenuItem {
  unsigned id = 0;  // 0 for a separator
  std::wstring text;
  bool checked = false;
  bool radio = false;  // one of a group of choices: drawn with a dot, one checked
};

// The tray menu, top to bottom, with the output script chosen.
std::vector<TrayMenuItem> trayMenu(bool chineseMode, bool autorunOn, OutputScript script);
// The script a menu command chooses; nullopt for any other command.
std::optional<OutputScript> scriptOfCommand(unsigned id);

// Autostart value under the Run key, and the command lines written or started.
inline constexpr wchar_t kAutorunValueName[] = L"kavri";
std::wstring autorunCommand(const std::wstring& exePath);  // "\"exe\" --minimized"
std::wstring restartCommand(const std::wstring& exePath);  // "\"exe\" --wait-start"
std::wstring restartFailedText(unsigned long errorCode);

// Uninstall.
inline constexpr wchar_t kUninstallerName[] = L"uninstaller.exe";
inline constexpr wchar_t kUninstallerArgs[] = L"/S /SHOWDONE";
inline constexpr wchar_t kUninstallCaption[] = L"kavri 卸载";
// Without uninstaller.exe: delete the program folder by hand, and keep the user data when
// it lies inside that folder.
std::wstring uninstallMissingText(const std::wstring& exeDir, const std::wstring& userDir);
std::wstring uninstallConfirmText(const std::wstring& userDir);

// The content of symbol_probe.txt for the letters given. Uses the symbol table already
// loaded (symbolLoad) and leaves symbol mode off afterwards.
std::string symbolProbeReport(Symbols& sym, const std::string& letters);

}  // namespace kavri
