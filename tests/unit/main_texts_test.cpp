#include "front/main_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/symbol.h"
#include "core_test_util.h"

namespace kavri {
namespace {

TEST(MainTextsTest, WelcomeParagraphFollowsTheWindowsBuild) {
  const std::wstring windows11 = L"（可能折叠在任务栏“^”里，可把它拖出来常驻）。\n\n快速上手：";
  const std::wstring windows10 =
      L"想常驻显示：右键任务栏 → 任务栏设置 → “选择哪些图标显示在任务栏”";
  struct Case {
    std::optional<std::wstring> build;
    bool isWindows11;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false}, {L"19045", false},     {L"21999", false},
      {L"22000", true},      {L"22631.4460", true}, {L"abc", false},
      {L"", false},          {L"-1", true},  // read as a number and compared unsigned
  };
  for (const Case& c : cases) {
    std::wstring text = welcomeText(c.build);
    EXPECT_TRUE(text.starts_with(L"kavri 已启动！图标在屏幕右下角托盘区"));
    EXPECT_EQ(text.find(windows11) != std::wstring::npos, c.isWindows11) << c.build.value_or(L"?");
    EXPECT_EQ(text.find(windows10) != std::wstring::npos, !c.isWindows11) << c.build.value_or(L"?");
    EXPECT_TRUE(text.ends_with(L"卸载、退出。\n\n现在打开设置窗口（导入人名/公司名单）吗？"));
    // Enter types the letters, not the conversion; no line is broken inside a sentence.
    EXPECT_NE(text.find(L"空格上屏，回车输入字母本身"), std::wstring::npos);
    EXPECT_EQ(text.find(L"空格/回车上屏"), std::wstring::npos);
    EXPECT_EQ(text.find(L"→\n"), std::wstring::npos);
  }
}

TEST(MainTextsTest, AboutTextShowsVersionBuildSymbolsAndUserDir) {
  EXPECT_EQ(aboutText(L"Nov 25 2026 17:11:41", true, 1234, L"D:\\Sync\\kavri"),
            L"kavri v1.0.0\n构建时间：Nov 25 2026 17:11:41\n符号表：1234 个符号\n\n"
            L"用户数据目录：\nD:\\Sync\\kavri");
  // Without a loaded table the count is not shown at all; the line names the absent file instead.
  EXPECT_EQ(aboutText(L"x", false, 0, L"C:\\kavri\\user"),
            L"kavri v1.0.0\n构建时间：x\n符号表：未加载（缺 data\\symbols.txt）\n\n"
            L"用户数据目录：\nC:\\kavri\\user");
  EXPECT_EQ(formatBuildStamp("Nov 25 2026", "17:11:41"), L"Nov 25 2026 17:11:41");
  // The compiler's date macro pads a one-digit day with a second blank, which must shrink to one.
  EXPECT_EQ(formatBuildStamp("Dec  5 2026", "09:03:07"), L"Dec 5 2026 09:03:07");
}

TEST(MainTextsTest, TrayTipAndMenuFollowModeAndAutostart) {
  EXPECT_EQ(trayTip(true), L"kavri（中文）");
  EXPECT_EQ(trayTip(false), L"kavri（英文）");
  EXPECT_EQ(trayIconId(true), 1);
  EXPECT_EQ(trayIconId(false), 2);

  auto summary = [](const std::vector<TrayMenuItem>& menu) {
    std::vector<std::pair<unsigned, bool>> rows;
    for (const TrayMenuItem& item : menu) rows.emplace_back(item.id, item.checked);
    return rows;
  };
  using Rows = std::vector<std::pair<unsigned, bool>>;
  EXPECT_EQ(summary(trayMenu(true, false, OutputScript::simplified)), (Rows{{100, true},
                                                                            {0, false},
                                                                            {120, true},
                                                                            {121, false},
                                                                            {122, false},
                                                                            {123, false},
                                                                            {0, false},
                                                                            {101, false},
                                                                            {108, false},
                                                                            {103, false},
                                                                            {106, false},
                                                                            {107, false},
                                                                            {105, false},
                                                                            {0, false},
                                                                            {104, false},
                                                                            {102, false}}));
  Rows englishAutorun = summary(trayMenu(false, true, OutputScript::simplified));
  EXPECT_EQ(englishAutorun[0], (std::pair<unsigned, bool>{100, false}));
  EXPECT_EQ(englishAutorun[7], (std::pair<unsigned, bool>{101, true}));
  std::vector<TrayMenuItem> menu = trayMenu(true, true, OutputScript::simplified);
  EXPECT_EQ(menu[0].text, L"中文模式（Shift 切换）");
  EXPECT_EQ(menu[1].text, L"") << "separators carry no text";
  EXPECT_EQ(menu[8].text, L"设置…");
  EXPECT_EQ(menu[15].text, L"退出");
}

// The script items are one radio group: each names its script, only the chosen one is
// checked, and each command chooses the script its text names.
TEST(MainTextsTest, TrayScriptItemsChooseTheOutputScript) {
  const std::pair<OutputScript, const wchar_t*> scripts[] = {
      {OutputScript::simplified, L"简体"},
      {OutputScript::traditional, L"繁體"},
      {OutputScript::tw, L"繁體（台灣）"},
      {OutputScript::hk, L"繁體（香港）"},
  };
  for (const auto& [chosen, chosenText] : scripts) {
    int checked = 0;
    for (const TrayMenuItem& item : trayMenu(true, false, chosen)) {
      const std::optional<OutputScript> s = scriptOfCommand(item.id);
      EXPECT_EQ(item.radio, s.has_value()) << item.id;
      if (!s) continue;
      EXPECT_EQ(item.text, scripts[static_cast<size_t>(*s)].second);
      if (item.checked) {
        ++checked;
        EXPECT_EQ(*s, chosen);
      }
    }
    EXPECT_EQ(checked, 1) << static_cast<int>(chosen);
  }
  EXPECT_FALSE(scriptOfCommand(kCmdScriptLast + 1));
  EXPECT_FALSE(scriptOfCommand(kCmdChineseMode));
}

TEST(MainTextsTest, CommandLinesAndShellMessages) {
  EXPECT_EQ(autorunCommand(L"C:\\Program Files\\kavri\\kavri.exe"),
            L"\"C:\\Program Files\\kavri\\kavri.exe\" --minimized");
  EXPECT_EQ(restartCommand(L"C:\\k\\kavri.exe"), L"\"C:\\k\\kavri.exe\" --wait-start");
  EXPECT_EQ(restartFailedText(5), L"自动重启失败（错误码 5），请手动退出后重新打开 kavri。");
  // The default user folder lies inside the program folder: the advice must say to keep it.
  EXPECT_EQ(uninstallMissingText(L"C:\\k", L"c:/K\\user"),
            L"安装目录里没有 uninstaller.exe，无法自动卸载。\n\n可以直接删除程序文件夹：\nC:\\k\n\n"
            L"注意：你的用户数据（自学习词库、导入的名单、设置）就在这个文件夹里：\nc:/K\\user\n"
            L"删除前请先把它复制到别处保留。");
  EXPECT_TRUE(uninstallMissingText(L"C:\\k", L"C:\\kavri-data")
                  .ends_with(L"在别处，不受影响：\nC:\\kavri-data"))
      << "a sibling folder whose name starts alike is not inside";
  std::wstring confirm = uninstallConfirmText(L"D:\\u");
  EXPECT_TRUE(confirm.starts_with(L"将从本机卸载 kavri："));
  EXPECT_TRUE(confirm.ends_with(
      L"你的用户数据会保留：\nD:\\u\n（自学习词库、导入的名单、设置）\n\n继续吗？"));
}

TEST(SymbolProbeTest, ReportListsHitsWhenLoadedAndOnlyTheHeaderOtherwise) {
  Symbols sym;
  // An assertion that stops the test, since the report below means nothing without the fixture's
  // table.
  ASSERT_TRUE(sym.symbolLoad(std::string(KAVRI_FIXTURE_DIR) + "/symbol"));
  EXPECT_EQ(symbolProbeReport(sym, "dg"),
            "loaded=1 entries=10 glyphs=8\n"
            "input=dg count=3\n"
            "0\t✓\t对勾\n"
            "1\t✔\t大勾\n"
            "2\t—\t大杠\n");
  EXPECT_FALSE(sym.symbolMode()) << "the probe leaves symbol mode";

  // The same object is used again on purpose: a failed load also drops the ten entries read
  // before, so the report shows zeros and leaves out the input line and the hits.
  test::TempDir empty;
  EXPECT_FALSE(sym.symbolLoad(empty.str()));
  EXPECT_EQ(symbolProbeReport(sym, "dg"), "loaded=0 entries=0 glyphs=0\n");
}

}  // namespace
}  // namespace kavri
