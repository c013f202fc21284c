#include "front/main_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace kavri {
namespace {

using Args = std::vector<std::wstring>;

// The arguments of a line without quotes, split at blanks as the system would.
Args argsOf(const std::wstring& line) {
  Args args;
  for (size_t start = 0; start < line.size();) {
    const size_t end = std::min(line.find(L' ', start), line.size());
    if (end > start) args.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

MainOptions parse(const std::wstring& line) {
  return parseMainOptions(argsOf(line));
}

TEST(MainOptionsTest, PlainLineHasNoOptions) {
  for (const wchar_t* line : {L"", L"--unknown -x", L"--config--learn", L"x--quit --minimizedx"}) {
    MainOptions o = parse(line);
    EXPECT_FALSE(o.quit || o.waitStart || o.userDirGiven || o.userDirWindow || o.config ||
                 o.learn || o.minimized || o.demoCand || o.demoDel || o.symbolProbe || o.uiaProbe ||
                 o.demoIpc || o.demoSymbolIpc || o.demoSymbol || o.settings)
        << line;
  }
}

TEST(MainOptionsTest, FlagsAreWholeArguments) {
  MainOptions o = parse(
      L"--minimized --config --learn --wait-start --demo-stroke --demo-rad "
      L"--demo-date --demo-imperr --demo-cand --uia-probe --settings");
  EXPECT_TRUE(o.settings);
  EXPECT_TRUE(o.minimized);
  EXPECT_TRUE(o.config);
  EXPECT_TRUE(o.learn);
  EXPECT_TRUE(o.waitStart);
  EXPECT_TRUE(o.demoStroke && o.demoRad && o.demoDate && o.demoImportErrors && o.demoCand);
  EXPECT_TRUE(o.uiaProbe);
  EXPECT_FALSE(o.quit);
}

// What CommandLineToArgvW makes of the line is the input: a quoted path is one argument
// with its quotes gone, an unquoted one with blanks comes in pieces that are joined again.
TEST(MainOptionsTest, UserDirValueIsItsArgumentAndTheWordsAfterIt) {
  struct Case {
    Args args;
    bool given;
    std::wstring value;
    bool window;
    bool minimized;
  };
  const std::vector<Case> cases = {
      {{L"--userdir=D:\\Sync\\kavri\\"}, true, L"D:\\Sync\\kavri\\", false, false},
      {{L"--userdir=D:\\x", L"--minimized"}, true, L"D:\\x", false, true},
      // --userdir="C:\My Data\kavri" and the same without quotes as the last argument.
      {{L"--userdir=C:\\My Data\\kavri"}, true, L"C:\\My Data\\kavri", false, false},
      {{L"--userdir=C:\\My", L"Data\\kavri"}, true, L"C:\\My Data\\kavri", false, false},
      {{L"--userdir=%USERPROFILE%\\My", L"Sync", L"--minimized"},
       true,
       L"%USERPROFILE%\\My Sync",
       false,
       true},
      // A folder that holds an option's name is a folder, not the option.
      {{L"--userdir=C:\\tmp\\--quit\\x"}, true, L"C:\\tmp\\--quit\\x", false, false},
      {{L"--userdir=C:\\a", L"b\\--minimized"}, true, L"C:\\a b\\--minimized", false, false},
      {{L"--userdir="}, true, L"", false, false},
      {{L"--userdir=", L"D:\\x"}, true, L"D:\\x", false, false},
      // Only a bare "--userdir" opens the window, also when both forms are given.
      {{L"--userdir"}, false, L"", true, false},
      {{L"--userdir", L"--minimized"}, false, L"", true, true},
      {{L"--userdir", L"--userdir=E:\\u"}, true, L"E:\\u", true, false},
      {{L"--userdir=E:\\u", L"--userdir"}, true, L"E:\\u", true, false},
      {{L"--userdir=E:\\u", L"--userdir=F:\\v"}, true, L"E:\\u", false, false},
  };
  for (const Case& c : cases) {
    MainOptions o = parseMainOptions(c.args);
    const std::wstring what = c.args.empty() ? L"" : c.args.front();
    EXPECT_EQ(o.userDirGiven, c.given) << what;
    EXPECT_EQ(o.userDirValue, c.value) << what;
    EXPECT_EQ(o.userDirWindow, c.window) << what;
    EXPECT_EQ(o.minimized, c.minimized) << what;
    EXPECT_FALSE(o.quit) << what;
  }
}

TEST(MainOptionsTest, DemoDelayAndDemoDel) {
  struct Case {
    std::wstring args;
    bool delayGiven;
    int delay;
    bool del;
  };
  const std::vector<Case> cases = {
      {L"--demo-cand --demo-delay=3000", true, 3000, false},
      {L"--demo-cand --demo-delay=3000 --demo-del", true, 3000, true},
      {L"--demo-cand --demo-del --demo-delay=250ms", true, 250, true},
      {L"--demo-cand --demo-del", false, 0, true},
      {L"--demo-cand --demo-delay=", true, 0, false},
      {L"--demo-cand --demo-delay=x5", true, 0, false},
      {L"--demo-cand --demo-delay=-20", true, -20, false},
      {L"--demo-cand --demo-delay= 20", true, 0, false},  // the number is another argument
      {L"--demo-cand --demo-delay=99999999999999", true, INT_MAX, false},
  };
  for (const Case& c : cases) {
    MainOptions o = parse(c.args);
    EXPECT_EQ(o.demoDelayGiven, c.delayGiven) << c.args;
    EXPECT_EQ(o.demoDelayMs, c.delay) << c.args;
    EXPECT_EQ(o.demoDel, c.del) << c.args;
  }
}

TEST(MainOptionsTest, LetterValuesStopAtBlankAndKeepOnlyLetters) {
  // The hyphen is dropped without ending the value, while the blank and the tab do end it.
  // Otherwise the x of "--x" would make the probe input "dgx".
  MainOptions o = parse(L"--demo-symbol=Dy-Dy --minimized --symbol-probe=DG\t--x");
  EXPECT_TRUE(o.demoSymbol);
  EXPECT_EQ(o.demoSymbolInput, "dydy");
  EXPECT_TRUE(o.symbolProbe);
  EXPECT_EQ(o.symbolProbeInput, "dg");
  EXPECT_TRUE(o.minimized);

  EXPECT_EQ(optionLetters(L"a1b2_C\u00e9d"), "abcd") << "non-ASCII letters are skipped";
  EXPECT_EQ(optionLetters(L" dg"), "") << "a value starting with a blank is empty";
  o = parse(L"--demo-symbol-ipc --demo-symbol-end");
  EXPECT_FALSE(o.demoSymbol) << "the ipc option is not a symbol demo";
  EXPECT_TRUE(o.demoSymbolIpc && o.demoSymbolEnd);
}

TEST(MainOptionsTest, RemoteOptionsAreServedInFixedOrder) {
  struct Case {
    std::wstring args;
    bool windowExists;
    RemoteAction action;
    uintptr_t wParam;
  };
  // The rows with two options pin the precedence: the ipc demos win over quit, quit over the
  // symbol probe, and that over the caret probe. An ipc demo without a running window falls
  // through to the next option, so "--demo-symbol-ipc --quit" ends as quitNothing. The wParam of 1
  // is what demoMessageRequest maps to the end of symbol mode.
  const std::vector<Case> cases = {
      {L"", true, RemoteAction::none, 0},
      {L"--demo-ipc", true, RemoteAction::postDemoCand, 0},
      {L"--demo-ipc", false, RemoteAction::none, 0},  // then starts normally
      {L"--demo-symbol-ipc", true, RemoteAction::postDemoSymbol, 0},
      {L"--demo-symbol-ipc --demo-symbol-end", true, RemoteAction::postDemoSymbol, 1},
      {L"--demo-symbol-ipc --quit", false, RemoteAction::quitNothing, 0},
      {L"--quit --demo-ipc", true, RemoteAction::postDemoCand, 0},
      {L"--quit", true, RemoteAction::quitRunning, 0},
      {L"--quit --symbol-probe=dg", false, RemoteAction::quitNothing, 0},
      {L"--uia-probe --symbol-probe=dg", true, RemoteAction::symbolProbe, 0},
      {L"--uia-probe --wait-start", true, RemoteAction::uiaProbe, 0},
      {L"--wait-start --userdir=D:\\x", true, RemoteAction::none, 0},
  };
  for (const Case& c : cases) {
    RemoteStep step = planRemote(parse(c.args), [&] { return c.windowExists; });
    EXPECT_EQ(step.action, c.action) << c.args;
    EXPECT_EQ(step.wParam, c.wParam) << c.args;
  }
  // The callback counts its calls and would answer true, so even one needless window lookup shows
  // up here.
  int asked = 0;
  planRemote(parse(L"--symbol-probe=dg"), [&] { return ++asked > 0; });
  EXPECT_EQ(asked, 0) << "a probe never looks for a running instance";
}

}  // namespace
}  // namespace kavri
