#include "front/main_texts.h"

#include "core/symbol.h"
#include "front/main_options.h"
#include "kavri_version.h"

namespace kavri {

// A const at namespace scope has internal linkage by default; the extern declaration in the
// included header is what lets other files link to it.
const wchar_t kWelcomeBalloonText[] = L"我就是这个蓝色图标。下次可以在右下角托盘（“^”里）找到我。";

namespace {

constexpr wchar_t kWelcomeWindows11[] =
    L"kavri 已启动！图标在屏幕右下角托盘区（可能折叠在任务栏“^”里，可把它拖出来常驻）。\n\n";
constexpr wchar_t kWelcomeWindows10[] =
    L"kavri 已启动！图标在屏幕右下角托盘区（可能折叠在任务栏“^”里）。想常驻显示：右键任务栏 → "
    L"任务栏设置 → “选择哪些图标显示在任务栏”，把 kavri 打开；或打开“始终显示所有图标”。\n\n";
constexpr wchar_t kQuickStart[] =
    L"快速上手：\n·  在任意输入框直接打拼音，空格上屏，回车输入字母本身\n·  数字键 1-9 选词，- / = "
    L"翻页，Esc 取消\n·  Shift 切换中/英文（已打的拼音按字母上屏）\n·  整句打不准时按 ' 分词（如 "
    L"wo'qu'nanchang）\n·  "
    L"打错字按方向键进入改字模式\n\n点击托盘图标（左键或右键）可打开菜单：中文模式、开机自启、设置/"
    L"名单管理、卸载、退出。\n\n现在打开设置窗口（导入人名/公司名单）吗？";

std::wstring widen(const char* ascii) {
  std::wstring out;
  // Going through unsigned char stops a byte of 0x80 or above from being sign-extended where char
  // is signed.
  for (; *ascii; ++ascii) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*ascii)));
  return out;
}

}  // namespace

// "22000" selects the Windows 11 paragraph and "21999" the Windows 10 one. A missing value fails
// the first test, and text without digits reads as 0, so both end with the Windows 10 paragraph.
std::wstring welcomeText(const std::optional<std::wstring>& currentBuild) {
  // The build is read like _wtoi and compared unsigned, as the registry value is text.
  bool windows11 =
      currentBuild && static_cast<unsigned>(wtoiSaturating(*currentBuild)) > kLastWindows10Build;
  return std::wstring(windows11 ? kWelcomeWindows11 : kWelcomeWindows10) + kQuickStart;
}

// The size test guards the reads at 3 and 4. Erasing index 4 turns "Dec  5 2026" into "Dec 5
// 2026", while "Dec 15 2026" has a digit there and stays as it is.
std::wstring formatBuildStamp(const char* date, const char* time) {
  std::wstring stamp = widen(date);
  // __DATE__ pads a one-digit day with a blank: "Dec  5 2026".
  if (stamp.size() > 4 && stamp[3] == L' ' && stamp[4] == L' ') stamp.erase(4, 1);
  return stamp + L" " + widen(time);
}

std::wstring aboutText(const std::wstring& buildStamp, bool symbolsLoaded, size_t glyphCount,
                       const std::wstring& userDir) {
  std::wstring symbols =
      symbolsLoaded ? std::to_wstring(glyphCount) + L" 个符号" : L"未加载（缺 data\\symbols.txt）";
  return std::wstring(L"kavri v") + KAVRI_VERSION_WSTRING + L"\n构建时间：" + buildStamp +
         L"\n符号表：" + symbols + L"\n\n用户数据目录：\n" + userDir;
}

int trayIconId(bool chineseMode) {
  return chineseMode ? 1 : 2;
}

std::wstring trayTip(bool chineseMode) {
  return chineseMode ? L"kavri（中文）" : L"kavri（英文）";
}

std::vector<TrayMenuItem> trayMenu(bool chineseMode, bool autorunOn, OutputScript script) {
  auto scriptItem = [script](OutputScript which, const wchar_t* text) {
    return TrayMenuItem{kCmdScriptFirst + static_cast<unsigned>(which), text, which == script,
                        true};
  };
  return {
      {kCmdChineseMode, L"中文模式（Shift 切换）", chineseMode},
      {},
      scriptItem(OutputScript::simplified, L"简体"),
      scriptItem(OutputScript::traditional, L"繁體"),
      scriptItem(OutputScript::tw, L"繁體（台灣）"),
      scriptItem(OutputScript::hk, L"繁體（香港）"),
      {},
      {kCmdAutorun, L"开机自启", autorunOn},
      {kCmdSettings, L"设置…", false},
      {kCmdNames, L"设置 / 名单管理…", false},
      {kCmdLearned, L"学习记录管理…", false},
      {kCmdUserDir, L"用户数据目录（同步盘）…", false},
      {kCmdAbout, L"版本信息…", false},
      {},
      {kCmdUninstall, L"卸载 kavri…", false},
      {kCmdExit, L"退出", false},
  };
}

std::optional<OutputScript> scriptOfCommand(unsigned id) {
  if (id < kCmdScriptFirst || id > kCmdScriptLast) return std::nullopt;
  return static_cast<OutputScript>(id - kCmdScriptFirst);
}

// The quotes keep a path with blanks in one piece; the switch must stay outside them.
std::wstring autorunCommand(const std::wstring& exePath) {
  return L"\"" + exePath + L"\" --minimized";
}

std::wstring restartCommand(const std::wstring& exePath) {
  return L"\"" + exePath + L"\" --wait-start";
}

std::wstring restartFailedText(unsigned long errorCode) {
  return L"自动重启失败（错误码 " + std::to_wstring(errorCode) +
         L"），请手动退出后重新打开 kavri。";
}

namespace {

// Whether path is dir or lies below it, compared without regard to case and slash style.
bool isInsideDir(const std::wstring& path, const std::wstring& dir) {
  // Folds only A-Z, so other letters that differ in case count as different. Dropping trailing
  // backslashes makes "D:\kavri\" equal to "D:\kavri".
  auto norm = [](std::wstring s) {
    for (wchar_t& c : s) {
      if (c == L'/') c = L'\\';
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    while (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
  };
  const std::wstring p = norm(path), d = norm(dir);
  // The separator test rejects mere name prefixes: "d:\kavri2" starts with "d:\kavri", but index 8
  // holds '2' and not a backslash.
  return p == d || (p.size() > d.size() && p.starts_with(d) && p[d.size()] == L'\\');
}

}  // namespace

std::wstring uninstallMissingText(const std::wstring& exeDir, const std::wstring& userDir) {
  std::wstring text =
      L"安装目录里没有 uninstaller.exe，无法自动卸载。\n\n可以直接删除程序文件夹：\n" + exeDir +
      L"\n\n";
  if (isInsideDir(userDir, exeDir)) {
    return text + L"注意：你的用户数据（自学习词库、导入的名单、设置）就在这个文件夹里：\n" +
           userDir + L"\n删除前请先把它复制到别处保留。";
  }
  return text + L"你的用户数据（自学习词库、导入的名单、设置）在别处，不受影响：\n" + userDir;
}

std::wstring uninstallConfirmText(const std::wstring& userDir) {
  return L"将从本机卸载 "
         L"kavri：删除程序文件、词库数据、开机自启和快捷方式。\n\n你的用户数据会保留：\n" +
         userDir + L"\n（自学习词库、导入的名单、设置）\n\n继续吗？";
}

std::string symbolProbeReport(Symbols& sym, const std::string& letters) {
  std::string out = "loaded=" + std::string(sym.symbolLoaded() ? "1" : "0") +
                    " entries=" + std::to_string(sym.symbolEntryCount()) +
                    " glyphs=" + std::to_string(sym.symbolGlyphCount()) + "\n";
  // Without a table the report is the first line alone, and symbol mode is never entered.
  if (!sym.symbolLoaded()) return out;
  sym.symbolBegin();
  for (char c : letters) sym.symbolAdd(c);
  out += "input=" + letters + " count=" + std::to_string(sym.symbolCount()) + "\n";
  for (size_t i = 0; i < sym.symbolCount(); ++i) {
    const SymbolHit& hit = sym.symbolHit(i);
    out += std::to_string(i) + "\t" + hit.text + "\t" + hit.name + "\n";
  }
  // Has to follow the loop, because the count and the hits are read from the running session.
  sym.symbolEnd();
  return out;
}

}  // namespace kavri
