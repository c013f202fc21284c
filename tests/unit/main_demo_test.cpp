// The demonstration states (which the command line and the demo messages ask for, and how
// the input session reaches them) and the caret probe's report.
#include "front/main_demo.h"

#include <string>
#include <vector>

#include "front/main_options.h"
#include "hook_fake.h"

namespace kavri {
namespace {

DemoRequest request(DemoKind kind, std::string letters, char radicalKey = 0) {
  DemoRequest r;
  r.kind = kind;
  r.letters = std::move(letters);
  r.radicalKey = radicalKey;
  return r;
}

DemoRequest delayed(bool deleteMode, unsigned ms) {
  DemoRequest r = compositionDemo(deleteMode);
  r.delayMs = ms;
  return r;
}

// The arguments after the program's name of a line without quotes.
std::vector<std::wstring> argsOf(const std::wstring& line) {
  std::vector<std::wstring> args;
  for (size_t at = line.find(L' '); at != std::wstring::npos;) {
    const size_t end = line.find(L' ', at + 1);
    args.push_back(line.substr(at + 1, end == std::wstring::npos ? end : end - at - 1));
    at = end;
  }
  return args;
}

TEST(StartupDemosTest, OptionsGiveTheirStatesInFixedOrder) {
  const DemoRequest dabu = compositionDemo(false);
  const DemoRequest strokes = request(DemoKind::strokes, "hhs");
  const DemoRequest radical = request(DemoKind::radicalFilter, "li", 'w');
  const DemoRequest date = request(DemoKind::composition, "rq");
  struct Case {
    std::wstring args;
    std::vector<DemoRequest> demos;
  };
  const std::vector<Case> cases = {
      {L"kavri.exe --minimized --demo-imperr --demo-ipc", {}},
      {L"kavri.exe --demo-cand", {dabu}},
      {L"kavri.exe --demo-cand --demo-del", {compositionDemo(true)}},
      {L"kavri.exe --demo-cand --demo-delay=1500", {delayed(false, 1500)}},
      {L"kavri.exe --demo-delay=1500 --demo-cand --demo-del", {delayed(true, 1500)}},
      {L"kavri.exe --demo-cand --demo-delay=-5", {delayed(false, 0)}},
      {L"kavri.exe --demo-delay=1500 --demo-del", {}},
      {L"kavri.exe --demo-symbol=Dy-Dy --demo-date --demo-rad --demo-stroke --demo-cand",
       {dabu, strokes, radical, date, request(DemoKind::symbols, "dydy")}},
      {L"kavri.exe --demo-symbol= --x", {request(DemoKind::symbols, "")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(startupDemos(parseMainOptions(argsOf(c.args))), c.demos) << c.args;
}

TEST(DemoMessageTest, TheTwoMessagesAndTheirParameter) {
  EXPECT_EQ(demoMessageRequest(kMsgDemoCand, 0), compositionDemo(false));
  EXPECT_EQ(demoMessageRequest(kMsgDemoSymbol, 0), request(DemoKind::symbols, "dydy"));
  EXPECT_EQ(demoMessageRequest(kMsgDemoSymbol, 1), request(DemoKind::symbolsEnd, ""));
  EXPECT_EQ(demoMessageRequest(kMsgDemoSymbol, 2), std::nullopt);
  EXPECT_EQ(demoMessageRequest(kMsgDemoCand, 1), std::nullopt);
  EXPECT_EQ(demoMessageRequest(kMsgDemoCand + 6, 0), std::nullopt) << "the save message";
}

// Demo states on the key fixtures: what the window shows, and that the next keys go on
// from the state as from a typed one.
struct DemoScenario {
  const char* before;  // keys typed first
  DemoRequest demo;
  bool shown;        // the window is visible after the demo
  const char* mode;  // test::modeName() after the demo
  const char* keys;  // typed afterwards
  const char* text;  // what the application then holds
};

void PrintTo(const DemoScenario& s, std::ostream* os) {
  static const char* const kKinds[] = {"composition", "strokes", "radical", "symbols",
                                       "symbolsEnd"};
  *os << '"' << s.before << "\" + " << kKinds[static_cast<int>(s.demo.kind)] << ' '
      << s.demo.letters << (s.demo.deleteMode ? " deleting" : "") << " + \"" << s.keys << '"';
}

DemoRequest deleting(std::string letters) {
  DemoRequest r = request(DemoKind::composition, std::move(letters));
  r.deleteMode = true;
  return r;
}

const DemoScenario kDemoScenarios[] = {
    {"", request(DemoKind::composition, "nihao"), true, "composing", " ", "你好"},
    {"", request(DemoKind::composition, "shi"), true, "composing", "=1", "石"},
    {"", deleting("nihao"), true, "delete", "{Esc} ", "你好"},
    {"", request(DemoKind::strokes, "pn"), true, "stroke", "1", "人"},
    {"", request(DemoKind::radicalFilter, "ni", 's'), true, "radical", "1", "泥"},
    {"", request(DemoKind::symbols, "xx"), true, "symbol", "2", "☆"},
    // The demo letters go on from a pending composition, like typed ones.
    {"ni", request(DemoKind::composition, "hao"), true, "composing", " ", "你好"},
    // From English input the demo switches to Chinese.
    {"{Shift}", request(DemoKind::composition, "wo"), true, "composing", " ", "我"},
    // A composition over symbol or stroke mode leaves that mode first.
    {"ix", request(DemoKind::composition, "wo"), true, "composing", " ", "我"},
    {"us", request(DemoKind::composition, "wo"), true, "composing", " ", "我"},
    {"ixx", request(DemoKind::symbolsEnd, ""), false, "idle", "wo ", "我"},
    // Outside symbol mode the end message changes nothing.
    {"wo", request(DemoKind::symbolsEnd, ""), true, "composing", " ", "我"},
};

class DemoStateTest : public test::TypingTest,
                      public ::testing::WithParamInterface<DemoScenario> {};

TEST_P(DemoStateTest, ShowsTheStateAndTheNextKeysContinue) {
  const DemoScenario& s = GetParam();
  kb.type(s.before);
  const bool wasEnglish = !kb.session.chineseMode();
  const Reply reply = kb.session.demo(s.demo);
  EXPECT_TRUE(reply.typed.empty());
  EXPECT_EQ(reply.modeChanged, wasEnglish) << "the tray icon follows the switch to Chinese";
  kb.deliver(reply);
  EXPECT_EQ(kb.fe.visible, s.shown);
  EXPECT_EQ(modeName(), s.mode);
  if (s.shown) {
    EXPECT_EQ(kb.fe.shown.hint, modeHint(kb.session.view()));
  }
  kb.type(s.keys);
  EXPECT_EQ(kb.fe.appText, s.text);
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoStateTest, ::testing::ValuesIn(kDemoScenarios));

TEST(DemoWithoutSymbolsTest, SymbolDemoShowsNothing) {
  test::TempDir userDir;
  Engine eng;
  ASSERT_TRUE(eng.init(test::keysFixtureDir(), userDir.str()));
  Symbols none;
  InputSession session(eng, none);
  const Reply reply = session.demo(request(DemoKind::symbols, "xx"));
  EXPECT_EQ(reply.window, WindowChange::none);
  EXPECT_FALSE(session.symbolMode());
}

UiaProbe probeOf(uint64_t fg, std::wstring cls, bool ok, long x, long y) {
  UiaProbe p;
  p.foreground = fg;
  p.className = std::move(cls);
  p.ok = ok;
  p.x = x;
  p.y = y;
  p.queries = {{{501, "none"}, {12, "caret-prev"}, {0, "caret-prev"}}};
  p.mouseX = 640;
  p.mouseY = -3;
  return p;
}

TEST(UiaProbeTest, ReportLines) {
  const UiaProbe found = probeOf(0x1006C, L"kavri_testapp", true, 210, 118);
  EXPECT_EQ(uiaProbeReport(found),
            "fg=0x000000000001006C class=kavri_testapp\n"
            "ok=1\n"
            "point=210,118\n"
            "queries=#0:501ms/none #1:12ms/caret-prev #2:0ms/caret-prev\n"
            "mouse=640,-3\n");
  EXPECT_EQ(uiaProbeExitCode(found), 0);

  // A point an earlier query found is not reported once the last one failed.
  const UiaProbe lost = probeOf(0xFFFFFFFF00000010, L"记事本", false, 210, 118);
  EXPECT_EQ(uiaProbeReport(lost),
            "fg=0xFFFFFFFF00000010 class=记事本\nok=0\npoint=0,0\n"
            "queries=#0:501ms/none #1:12ms/caret-prev #2:0ms/caret-prev\nmouse=640,-3\n");
  EXPECT_EQ(uiaProbeExitCode(lost), 1);

  UiaProbe nothing;  // no foreground window: three failed queries
  for (UiaProbeQuery& q : nothing.queries) q.strategy = "none";
  EXPECT_EQ(uiaProbeReport(nothing),
            "fg=0x0000000000000000 class=\nok=0\npoint=0,0\n"
            "queries=#0:0ms/none #1:0ms/none #2:0ms/none\nmouse=0,0\n");
}

TEST(UiaProbeTest, ReportKeepsToItsBuffer) {
  const UiaProbe huge = probeOf(1, std::wstring(1000, L'x'), false, 0, 0);
  const std::string report = uiaProbeReport(huge);
  EXPECT_EQ(report.size(), kUiaProbeReportMax - 1);
  EXPECT_TRUE(report.starts_with("fg=0x0000000000000001 class=xxx"));
}

}  // namespace
}  // namespace kavri
