// Text output: the punctuation table, UTF-16 output, the commit sequences and the save
// after every tenth counted commit.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "front/text_strokes.h"
#include "hook_fake.h"

namespace kavri::test {
namespace {

using OutputTest = TypingTest;

TEST_F(OutputTest, PunctuationTableOnAUsKeyboard) {
  kb.type(";:=+,<-_/?`~[{Shift+[}\\|]}'\"");
  EXPECT_EQ(kb.fe.appText, "；：＝＋，《－——／？·～〔【、｜〕】‘“") << "'.' is checked apart";
  kb.fe.appText.clear();
  kb.type("!@#$%^&*()");
  EXPECT_EQ(kb.fe.appText, "！＠＃￥％……＆＊（）");
  EXPECT_EQ(kb.fe.typed.size(), 32u) << "one unit per mark, two for the dash and the ellipsis";
  kb.fe.appText.clear();
  kb.type(".>");
  EXPECT_EQ(kb.fe.appText, "。》");
}

// Another layout, as the system would report it: the key code and what it types there.
struct LayoutKey {
  uint32_t vk;
  bool shift;
  char16_t ch;  // 0: a dead key
};

class LayoutTest : public OutputTest {
 protected:
  void press(const LayoutKey& k) {
    KeyEvent ev;
    ev.vk = k.vk;
    ev.shift = k.shift;
    ev.numLock = true;
    ev.ch = k.ch;
    ev.timeMs = kb.fe.clock += 10;
    kb.fe.apply(kb.session.handle(ev));
    ev.down = false;
    kb.fe.apply(kb.session.handle(ev));
  }
};

TEST_F(LayoutTest, MarksFollowTheCharacterNotTheKeyCode) {
  struct Case {
    const char* layout;
    LayoutKey key;
    const char* want;  // typed; empty: the key passes
  };
  const Case cases[] = {
      {"German Shift+7", {'7', true, u'/'}, "／"},
      {"German #", {0xBF, false, u'#'}, "＃"},
      {"German Shift+#", {0xBF, true, u'\''}, "‘"},
      {"German Shift+comma", {0xBC, true, u';'}, "；"},
      {"German <", {0xE2, false, u'<'}, "《"},
      {"German Shift+3 (section sign)", {'3', true, u'\u00A7'}, ""},
      {"German dead circumflex", {0xDC, false, 0}, ""},
      {"French ;", {0xBE, false, u';'}, "；"},
      {"French :", {0xBF, false, u':'}, "："},
      {"French Shift+comma", {0xBC, true, u'?'}, "？"},
      {"French ! key", {0xDF, false, u'!'}, "！"},
      {"US 102nd key", {0xE2, false, u'\\'}, "、"},
      {"US Shift+102nd key", {0xE2, true, u'|'}, "|"},
      {"NEC keypad equals", {0x92, false, u'='}, "＝"},
      {"keypad /", {0x6F, false, u'/'}, ""},
  };
  for (const Case& c : cases) {
    kb.fe.typed.clear();
    press(c.key);
    EXPECT_EQ(utf8FromUnits(kb.fe.typed), c.want) << c.layout;
  }
}

TEST_F(LayoutTest, DigitMemoryAndQuotesByCharacter) {
  kb.type("3");
  press({0xBE, false, u'.'});
  EXPECT_EQ(utf8FromUnits(kb.fe.typed), ".") << "a point after a digit stays ASCII";
  kb.fe.typed.clear();
  press({'2', true, u'"'});  // the German double quote
  press({'2', true, u'"'});
  EXPECT_EQ(utf8FromUnits(kb.fe.typed), "“”");
}

TEST_F(LayoutTest, MarkCommitsTheCompositionFirst) {
  kb.type("nihao");
  press({0xBE, true, u':'});  // the German colon
  EXPECT_EQ(kb.fe.appText, "你好：");
  EXPECT_EQ(eng.raw(), "");
}

// The separator is the key that types ' where the user's keyboard has it, not the US key.
TEST_F(LayoutTest, SyllableSeparatorFollowsTheLayout) {
  kb.type("xi");
  press({0xDE, false, u'\u00E4'});  // German ä, where US keyboards have '
  EXPECT_EQ(eng.raw(), "xi");
  press({0xBF, true, u'\''});  // German Shift+#
  EXPECT_EQ(eng.raw(), "xi'");
  press({0xDE, false, 0});  // a dead ' (US International): the US key stands for it
  EXPECT_EQ(eng.raw(), "xi''");
}

TEST_F(OutputTest, TextGoesOutAsUtf16Units) {
  EXPECT_TRUE(utf16FromUtf8("").empty());
  // U+1D11E less 0x10000 is 0xD11E: its upper ten bits, 0x34, are added to 0xD800 and its lower
  // ten, 0x11E, to 0xDC00, giving D834 DD1E.
  const WideText want = {L'a', static_cast<wchar_t>(0x4F60), static_cast<wchar_t>(0xD834),
                         static_cast<wchar_t>(0xDD1E)};
  EXPECT_EQ(utf16FromUtf8("a你\xF0\x9D\x84\x9E"), want);  // U+1D11E, beyond the BMP
}

TEST(TextStrokes, EveryUnitPressedAndReleasedInOrder) {
  EXPECT_TRUE(unitStrokes(WideText()).empty());
  // 𫗧 (U+2B5E7, Ext-C) beyond the BMP: its two surrogates, high first.
  const WideText units = utf16FromUtf8("a\xF0\xAB\x97\xA7");
  ASSERT_EQ(units.size(), 3u);
  const std::vector<UnitStroke> strokes = unitStrokes(units);
  ASSERT_EQ(strokes.size(), 6u);
  const wchar_t want[] = {L'a', 0xD86D, 0xDDE7};
  for (size_t i = 0; i < strokes.size(); ++i) {
    EXPECT_EQ(static_cast<uint32_t>(strokes[i].unit), static_cast<uint32_t>(want[i / 2])) << i;
    EXPECT_EQ(strokes[i].up, i % 2 == 1) << i;
  }
}

TEST_F(OutputTest, SymbolCommitHidesBeforeTyping) {
  kb.type("ixx");
  // Drops the events from typing ixx, so the comparison sees only what the commit does, and in
  // what order.
  kb.fe.trace.clear();
  kb.type("1");
  const std::vector<std::string> want = {"hide", "type ★"};
  EXPECT_EQ(kb.fe.trace, want);
}

TEST_F(OutputTest, SymbolBeyondTheBmpIsTypedWhole) {
  kb.type("igou ");
  EXPECT_EQ(kb.fe.appText, "\xF0\x9D\x84\x9E");
  EXPECT_EQ(kb.fe.typed.size(), 2u);
}

// Which actions count towards the periodic save.
TEST_F(OutputTest, CountedCommits) {
  struct Case {
    const char* keys;
    int counted;
  };
  const Case cases[] = {
      {"wo ", 1},                     // a candidate
      {"ni2", 1},                     // by digit
      {"a.", 1},                      // the flush before punctuation
      {"zhongguoren{Up}{Enter}", 1},  // edit-mode Enter
      {"ixx ", 0},                    // symbols
      {"abc\n", 0},                   // raw letters
      {",", 0},                       // punctuation alone
      {"nihao{Esc}", 0},              // discarded
  };
  for (const Case& c : cases) {
    // The count runs on from case to case, hence the difference. The cases add up to 4; a tenth
    // counted commit would restart the count and make a difference negative.
    const int before = kb.session.commitCount();
    kb.type(c.keys);
    EXPECT_EQ(kb.session.commitCount() - before, c.counted) << c.keys;
  }
}

using test::readFile;

TEST_F(OutputTest, TenthCommitSavesAndRestartsTheCount) {
  const std::string dictFile = userDir.file("user_dict.txt");
  for (int i = 0; i < 9; ++i) kb.type("wo ");
  EXPECT_EQ(kb.session.commitCount(), 9);
  EXPECT_EQ(readFile(dictFile).find("我"), std::string::npos) << "nothing saved yet";
  kb.type("wo ");
  EXPECT_EQ(kb.session.commitCount(), 0);
  EXPECT_NE(readFile(dictFile).find("我"), std::string::npos) << "the learned word is saved";
  kb.type("wo ");
  EXPECT_EQ(kb.session.commitCount(), 1);
  EXPECT_EQ(kb.fe.appText, "我我我我我我我我我我我");
}

TEST_F(OutputTest, PartialCommitThenPunctuationCommitsTheRest) {
  kb.type("nihao2");
  EXPECT_EQ(kb.fe.appText, "你");
  EXPECT_EQ(eng.raw(), "hao");
  EXPECT_TRUE(kb.fe.visible) << "the rest keeps its candidates";
  // The comma first flushes hao as 好 and then types its mark. The two words, 你 and 好, are counted
  // and the mark is not.
  kb.type(",");
  EXPECT_EQ(kb.fe.appText, "你好，");
  EXPECT_EQ(kb.session.commitCount(), 2);
  EXPECT_FALSE(kb.fe.visible);
}

TEST_F(OutputTest, FlushWithoutCandidatesTypesTheLetters) {
  kb.type("vvv");
  ASSERT_TRUE(eng.candidates().empty());
  kb.type(",");
  EXPECT_EQ(kb.fe.appText, "vvv，");
  EXPECT_EQ(eng.raw(), "");
  EXPECT_FALSE(kb.fe.visible);
}

TEST_F(OutputTest, RawKeyEndsEditModeWithTheSentence) {
  kb.type("zhongguoren{Up}");
  ASSERT_TRUE(eng.editMode());
  // The sentence must go out before the X, or the raw key would overtake the text being edited.
  kb.type("{Shift+x}");
  EXPECT_EQ(kb.fe.appText, "中国人X");
  EXPECT_FALSE(eng.editMode());
  EXPECT_EQ(kb.session.commitCount(), 0) << "leaving edit mode for a raw key is not counted";
}

}  // namespace
}  // namespace kavri::test
