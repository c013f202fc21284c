// A composition belongs to the window it was typed in: when the keys go to another window,
// what was composed is cancelled as Esc cancels it and nothing of it is typed there.
#include "front/main_demo.h"
#include "hook_fake.h"

namespace kavri::test {
namespace {

int kNotepadTag, kWordpadTag;
const TargetWindow kNotepad = &kNotepadTag;
const TargetWindow kWordpad = &kWordpadTag;

class FocusTest : public TypingTest {
 protected:
  void SetUp() override {
    TypingTest::SetUp();
    kb.deliver(kb.session.focusMoved(kNotepad));
  }
  void moveTo(TargetWindow w) { kb.deliver(kb.session.focusMoved(w)); }
};

TEST_F(FocusTest, EveryModeIsCancelledWhenTheFocusMoves) {
  struct Case {
    const char* keys;
    const char* mode;  // before the move
  };
  const Case cases[] = {
      {"nihao", "composing"},      {"zhongguoren{Up}", "edit"}, {"uhh", "stroke"},
      {"ixx", "symbol"},           {"ni{Tab}", "radical"},      {"nihao{Del}", "delete"},
      {"nihao{Shift}", "english"},  // the letters stay pending in English mode
  };
  for (const Case& c : cases) {
    kb.type(c.keys);
    if (std::string(c.mode) == "english") {
      // A Shift tap discards today; the tray's switch leaves the letters pending.
      kb.type("{Shift}");
      kb.type("nihao");
      kb.deliver(kb.session.setChineseMode(false));
    }
    ASSERT_EQ(modeName(), c.mode) << c.keys;
    kb.fe.typed.clear();
    kb.fe.trace.clear();
    moveTo(kWordpad);
    EXPECT_FALSE(kb.session.inputActive()) << c.keys;
    EXPECT_EQ(eng.raw(), "") << c.keys;
    EXPECT_FALSE(eng.editMode()) << c.keys;
    EXPECT_FALSE(kb.fe.visible) << c.keys;
    EXPECT_TRUE(kb.fe.typed.empty()) << c.keys << ": nothing typed into the new window";
    kb.type("{Space}");
    EXPECT_EQ(utf8FromUnits(kb.fe.typed), "") << c.keys << ": Space is the application's";
    if (!kb.session.chineseMode()) kb.deliver(kb.session.setChineseMode(true));
    moveTo(kNotepad);
  }
}

TEST_F(FocusTest, TheSameWindowKeepsTheComposition) {
  kb.type("nihao");
  kb.fe.trace.clear();
  moveTo(kNotepad);
  EXPECT_EQ(eng.raw(), "nihao");
  EXPECT_TRUE(kb.fe.trace.empty()) << "no window change";
  moveTo(kWordpad);
  kb.type("nihao{Space}");
  EXPECT_EQ(kb.fe.appText, "你好") << "typing goes on in the new window";
  EXPECT_EQ(kb.session.targetWindow(), kWordpad);
}

TEST_F(FocusTest, ADemonstrationStaysForTheFirstWindow) {
  DemoRequest dabu;
  dabu.kind = DemoKind::composition;
  dabu.letters = "dabu";
  kb.deliver(kb.session.demo(dabu));
  ASSERT_EQ(eng.raw(), "dabu");
  moveTo(kWordpad);
  EXPECT_EQ(eng.raw(), "dabu") << "shown beside whatever window is in front";
  moveTo(kNotepad);
  EXPECT_EQ(eng.raw(), "") << "and it belongs to that window from then on";
}

TEST_F(FocusTest, CancelInputIsEscWithoutAKey) {
  kb.type("nihao");
  const Reply r = kb.session.cancelInput();
  EXPECT_EQ(r.window, WindowChange::hide);
  EXPECT_TRUE(r.typed.empty());
  EXPECT_EQ(eng.raw(), "");
  const Reply idle = kb.session.cancelInput();
  EXPECT_EQ(idle.window, WindowChange::none) << "nothing to cancel, nothing to hide";
}

}  // namespace
}  // namespace kavri::test
