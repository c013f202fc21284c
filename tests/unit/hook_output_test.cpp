// Text output: the punctuation table, UTF-16 output, the commit sequences and the save
// after every tenth counted commit.
#include <filesystem>
#include <fstream>
#include <iterator>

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

TEST_F(OutputTest, KeysOnlyOtherLayoutsHave) {
  kb.tap(0xE2);
  kb.tap(0x92);
  kb.down(vk::kLShift);
  kb.tap(0xE2);
  kb.tap(0x92);
  kb.up(vk::kLShift);
  EXPECT_EQ(kb.fe.appText, "、＝|＋");
}

TEST_F(OutputTest, KeyWithoutPunctuationHasNoEffect) {
  EXPECT_EQ(punctFor(vk::kSpace, false), 0);
  EXPECT_EQ(punctFor('5', false), 0);
  kb.type("ni");
  kb.type("{F5}");
  EXPECT_EQ(eng.raw(), "ni");
  EXPECT_EQ(kb.fe.appText, "[F5]") << "the key passes";
  EXPECT_TRUE(kb.fe.trace.back() == "update") << "nothing hidden or typed";
  EXPECT_EQ(kb.fe.typeCalls, 0);
}

TEST_F(OutputTest, TextGoesOutAsUtf16Units) {
  EXPECT_TRUE(utf16FromUtf8("").empty());
  const WideText want = {L'a', static_cast<wchar_t>(0x4F60), static_cast<wchar_t>(0xD834),
                         static_cast<wchar_t>(0xDD1E)};
  EXPECT_EQ(utf16FromUtf8("a你\xF0\x9D\x84\x9E"), want);  // U+1D11E, beyond the BMP
}

TEST_F(OutputTest, SymbolCommitHidesBeforeTyping) {
  kb.type("ixx");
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
  kb.type("{Shift+x}");
  EXPECT_EQ(kb.fe.appText, "中国人X");
  EXPECT_FALSE(eng.editMode());
  EXPECT_EQ(kb.session.commitCount(), 0) << "leaving edit mode for a raw key is not counted";
}

}  // namespace
}  // namespace kavri::test
