// The next words after a commit as the keys meet them: what a digit or Space types, what
// closes the list and where the closing key goes, and what the user's own commits add.
#include <filesystem>

#include "hook_fake.h"

namespace kavri::test {
namespace {

// Candidates of the key fixture: nihao → 你好 你 泥; wo → 我; a → 啊 (no next words);
// zhongguoren → the sentence 中国人, which ends with the word 人.
const NextWordLists kTable = {
    {"你好", {"我", "朋友", "你"}},
    {"我", {"们", "你好"}},
    {"人", {"民"}},
};

struct Scenario {
  const char* keys;
  const char* text;   // what the application shows afterwards
  const char* mode;   // see modeName()
  const char* shown;  // the window's top row | its labels (* the user's own), "" hidden
};

const Scenario kScenarios[] = {
    // A commit lists the words after its last word; a digit or Space types one and lists
    // the words after that one in turn, until a word has none.
    {"nihao ", "你好", "next", "联想 你好 →|1 我 2 朋友 3 你"},
    {"nihao  ", "你好我", "next", "联想 我 →|1 们 2 你好"},
    {"nihao 12", "你好我你好", "next", "联想 你好 →|1 我* 2 朋友 3 你"},
    {"nihao {Kp1}", "你好我", "next", "联想 我 →|1 们 2 你好"},
    {"nihao 2", "你好朋友", "idle", ""},
    {"a ", "啊", "idle", ""},
    {"zhongguoren{Up}\n", "中国人", "next", "联想 人 →|1 民"},
    // A letter starts a composition as usual; nothing of the list is typed.
    {"nihao wo ", "你好我", "next", "联想 我 →|1 们 2 你好"},
    {"nihao a", "你好", "composing", nullptr},
    // Esc only closes the list; any other key closes it and does what it does without one.
    {"nihao {Esc}", "你好", "idle", ""},
    {"nihao {Esc}1", "你好1", "idle", ""},
    {"nihao 9", "你好9", "idle", ""},
    {"nihao ,", "你好，", "idle", ""},
    {"nihao {Shift+1}", "你好！", "idle", ""},
    {"nihao {Back}", "你", "idle", ""},
    {"nihao {Left}", "你好[Left]", "idle", ""},
    {"nihao {Ctrl+a}", "你好[Ctrl+A]", "idle", ""},
    {"nihao {Shift+a}", "你好A", "idle", ""},
    {"nihao {Alt+f}", "你好[Alt+F]", "idle", ""},
    {"nihao {Shift}", "你好", "english", ""},
    // What the user typed after a word comes first the next time, shown as learned words.
    {"nihao a nihao ", "你好啊你好", "next", "联想 你好 →|1 啊* 2 我 3 朋友 4 你"},
    {"nihao 2nihao ", "你好朋友你好", "next", "联想 你好 →|1 朋友* 2 我 3 你"},
    // Unless something went to the application in between.
    {"nihao ,a nihao ", "你好，啊你好", "next", "联想 你好 →|1 我 2 朋友 3 你"},
    {"nihao {Left}a nihao ", "你好[Left]啊你好", "next", "联想 你好 →|1 我 2 朋友 3 你"},
};

std::string shownOf(const Recorder& fe) {
  if (!fe.visible) return "";
  std::string s = utf8FromUnits(fe.shown.topRow) + "|";
  const Layout& l = fe.shown.layout;
  for (size_t i = 0; i < l.labels.size(); ++i) {
    if (i > 0) s += " ";
    s += utf8FromUnits(l.labels[i]);
    if (i < l.learnedFlags.size() && l.learnedFlags[i]) s += "*";
  }
  return s;
}

class NextWordsTyping : public TypingTest {
 protected:
  void SetUp() override {
    TypingTest::SetUp();
    NextWordTable table;
    std::string why;
    ASSERT_TRUE(table.loadBytes(nextWordTableBytes(kTable), why)) << why;
    eng.setNextWords(std::move(table));
    eng.settings().predict = true;
  }
};

class NextWordsScenario : public NextWordsTyping, public ::testing::WithParamInterface<Scenario> {};

TEST_P(NextWordsScenario, TypesAndShows) {
  const Scenario& s = GetParam();
  kb.type(s.keys);
  EXPECT_EQ(kb.fe.appText, s.text);
  EXPECT_EQ(modeName(), s.mode);
  if (s.shown) {
    EXPECT_EQ(shownOf(kb.fe), s.shown);
  }
  EXPECT_EQ(kb.swallowedUps, 0) << "key-ups always pass";
}

INSTANTIATE_TEST_SUITE_P(Keys, NextWordsScenario, ::testing::ValuesIn(kScenarios));

TEST_F(NextWordsTyping, OffByDefaultAndInEnglishMode) {
  eng.settings().predict = false;
  kb.type("nihao ");
  EXPECT_EQ(modeName(), "idle");
  EXPECT_FALSE(kb.fe.visible);
  eng.settings().predict = true;
  kb.type("nihao ");
  ASSERT_TRUE(kb.fe.visible);
  // The tray's switch to English takes the list away with it.
  kb.deliver(kb.session.setChineseMode(false));
  EXPECT_FALSE(kb.fe.visible);
  EXPECT_TRUE(kb.session.nextWords().empty());
}

TEST_F(NextWordsTyping, AnotherWindowClosesTheList) {
  int notepad = 0, browser = 0;
  kb.deliver(kb.session.focusMoved(&notepad));
  kb.type("nihao ");
  ASSERT_TRUE(kb.session.inputActive());
  kb.deliver(kb.session.focusMoved(&browser));
  EXPECT_FALSE(kb.fe.visible);
  EXPECT_EQ(modeName(), "idle");
  // Nor does the next commit follow the last one there.
  kb.type("a nihao ");
  EXPECT_EQ(shownOf(kb.fe), "联想 你好 →|1 我 2 朋友 3 你");
}

TEST_F(NextWordsTyping, TheListHoldsNoMoreThanAPage) {
  eng.settings().pageSize = 5;
  NextWordTable table;
  std::string why;
  ASSERT_TRUE(table.loadBytes(
      nextWordTableBytes({{"你好", {"一", "二", "三", "四", "五", "六", "七"}}}), why));
  eng.setNextWords(std::move(table));
  kb.type("nihao ");
  EXPECT_EQ(shownOf(kb.fe), "联想 你好 →|1 一 2 二 3 三 4 四 5 五");
  EXPECT_EQ(kb.fe.pageCount(), 1);
  kb.type("6");
  EXPECT_EQ(kb.fe.appText, "你好6");
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// The engine maps the shipped table at start: a word typed is followed by its next words.
TEST(DispatchRealDataTest, ACommitListsTheShippedNextWords) {
  if (!std::filesystem::exists(std::filesystem::path(KAVRI_DATA_DIR) / "next_words.bin"))
    GTEST_SKIP() << "data not generated";
  TempDir userDir;
  Engine eng;
  Symbols sym;
  ASSERT_TRUE(eng.init(KAVRI_DATA_DIR, userDir.str()));
  eng.settings().predict = true;
  Keyboard kb(eng, sym);
  kb.type("tianqi ");
  ASSERT_TRUE(kb.fe.visible);
  EXPECT_EQ(utf8FromUnits(kb.fe.shown.layout.labels.at(0)), "1 预报");
  kb.type("1");
  EXPECT_EQ(kb.fe.appText, "天气预报");
}

}  // namespace
}  // namespace kavri::test
