#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "core/convert/lookup_memo.h"
#include "core/dict.h"
#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dict.clock = [this] { return now; };
    test::loadFixtureSyllables(dict);
    ASSERT_TRUE(dict.loadSystem(test::coreFixtureDir() + "/dict_sys.txt"));
  }

  void addUser(const std::string& word, const std::string& pinyin, uint32_t freq, uint8_t type,
               int64_t lastUsed = 0) {
    dict.userItems.push_back({Dictionary::keyOf(pinyin), {word, pinyin, freq, type, lastUsed, 0}});
    std::sort(dict.userItems.begin(), dict.userItems.end(), [](const auto& a, const auto& b) {
      return a.key != b.key ? a.key < b.key : a.entry.freq > b.entry.freq;
    });
    dict.rebuildInitialIndex();
  }

  std::vector<Candidate> look(const std::string& input, FuzzyOptions fuzzy = kFoldAll,
                              size_t count = 120) const {
    std::vector<Candidate> out{Candidate{}};  // lookup must clear what was there
    dict.lookup(input, fuzzy, out, count);
    return out;
  }

  std::vector<std::string> words(const std::string& input, FuzzyOptions fuzzy = kFoldAll,
                                 size_t count = 120) const {
    std::vector<std::string> out;
    for (const Candidate& c : look(input, fuzzy, count)) out.push_back(c.word);
    return out;
  }

  static bool has(const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
  }

  static size_t indexOf(const std::vector<std::string>& list, const std::string& w) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), w) - list.begin());
  }

  Dictionary dict;
  // The dictionary's clock in these tests: 2024-02-09 10:00 UTC.
  int64_t now = 1707472800;
};

TEST_F(LookupTest, OneLetterGivesSingleCharactersByAdjustedFrequencyOnly) {
  addUser("阿", "a", 50, kTypeLearned, now - 60);  // a boost that must not count here
  std::vector<Candidate> out = look("a");
  std::vector<std::string> got;
  for (const Candidate& c : out) {
    got.push_back(c.word);
    EXPECT_EQ(utf8Chars(c.word), 1u) << c.word;
  }
  EXPECT_EQ(got, (std::vector<std::string>{"安", "爱", "啊", "阿", "昂"}));
  EXPECT_FLOAT_EQ(out[3].score, log10f(410.0f));  // the system copy of 阿 wins
}

TEST_F(LookupTest, TwoLettersGiveSingleCharactersWithExactKeyBonus) {
  std::vector<Candidate> out = look("an");
  ASSERT_FALSE(out.empty());
  for (const Candidate& c : out) EXPECT_EQ(utf8Chars(c.word), 1u) << c.word;
  EXPECT_EQ(out[0].word, "安");
  EXPECT_FALSE(has(words("an"), "安全"));
}

TEST_F(LookupTest, OneSyllableListsSingleCharactersFirst) {
  std::vector<std::string> got = words("zhong");
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "中");
  ASSERT_TRUE(has(got, "中国"));
  size_t firstMulti = indexOf(got, "中国");
  for (size_t i = 0; i < firstMulti; ++i) EXPECT_EQ(utf8Chars(got[i]), 1u) << got[i];
  for (size_t i = firstMulti; i < got.size(); ++i) EXPECT_GT(utf8Chars(got[i]), 1u) << got[i];
}

TEST_F(LookupTest, WholeInputWordBeatingEverySingleCharacterGoesFirst) {
  std::vector<std::string> got = words("xian");
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "西安");
  EXPECT_EQ(got[1], "先");
  EXPECT_EQ(got[2], "现");
}

TEST_F(LookupTest, LearnedCompletionInOneSyllableInputIsDamped) {
  addUser("中山", "zhong shan", 100, kTypeLearned);
  std::vector<Candidate> out = look("zhong");
  auto it =
      std::find_if(out.begin(), out.end(), [](const Candidate& c) { return c.word == "中山"; });
  ASSERT_NE(it, out.end());
  float s = 2.5f * 4.0f * log10f(110.0f);
  EXPECT_FLOAT_EQ(it->score, s * 0.4f * (5.0f * 0.5f / 7.0f + 0.7f));
}

TEST_F(LookupTest, ApostropheFixesSyllablesUnlessNothingMatches) {
  std::vector<std::string> got = words("xi'an");
  EXPECT_EQ(got.front(), "西安");
  EXPECT_FALSE(has(got, "先"));
  EXPECT_FALSE(has(got, "现"));
  // No entry agrees with x + ian: the filter is dropped rather than leaving nothing.
  got = words("x'ian");
  EXPECT_TRUE(has(got, "先"));
  EXPECT_TRUE(has(got, "西安"));
}

TEST_F(LookupTest, FullInputFindsWordsAndNeverRepeatsOne) {
  EXPECT_EQ(words("zhongguo").front(), "中国");
  EXPECT_EQ(words("zhongguoren").front(), "中国人");
  EXPECT_EQ(words("zhongg").front(), "中国");  // half-typed last syllable completes
  addUser("中国", "zhong guo", 3, kTypeLearned, now - 60);
  for (const char* in : {"zhongguo", "zhongguoren", "zhong", "xian", "a", "zg", "zhongg"}) {
    std::vector<std::string> got = words(in);
    std::vector<std::string> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << in;
  }
  EXPECT_EQ(words("zhongguoren").front(), "中国");  // the learned word now leads
}

TEST_F(LookupTest, AtMostSevenNamesInARow) {
  for (int i = 1; i <= 9; ++i)
    addUser("名" + std::to_string(i), "zhang san", 1000u - static_cast<uint32_t>(i), kTypeName,
            now - 60);
  std::vector<std::string> got = words("zhangsan");
  ASSERT_GE(got.size(), 10u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], "名" + std::to_string(i + 1));
  EXPECT_EQ(got[7], "张三");
  EXPECT_EQ(got[8], "名8");
  EXPECT_EQ(got[9], "名9");
  // The cap counts names and longer words, never single characters.
  std::vector<std::string> capped = words("zhangsan", kFoldAll, 3);
  EXPECT_EQ(std::count_if(capped.begin(), capped.end(),
                          [](const std::string& w) { return utf8Chars(w) > 1; }),
            3);
}

// Far more names than the list holds: the eighth and later still wait for the next ordinary
// word, however far down the ranking that word is.
TEST_F(LookupTest, NamesBeyondTheListSizeStillYieldToTheNextWord) {
  for (int i = 1; i <= 30; ++i)
    addUser("名" + std::to_string(i), "zhang san", 1000u - static_cast<uint32_t>(i), kTypeName,
            now - 60);
  std::vector<std::string> longer;
  for (const std::string& w : words("zhangsan", kFoldAll, 10))
    if (utf8Chars(w) > 1) longer.push_back(w);
  EXPECT_EQ(longer, (std::vector<std::string>{"名1", "名2", "名3", "名4", "名5", "名6", "名7",
                                              "张三", "名8", "名9"}));
}

// With no ordinary word after them, the waiting names follow the first single character that
// ranks below them, and the other characters come after.
TEST_F(LookupTest, WaitingNamesFollowTheNextSingleCharacter) {
  for (int i = 1; i <= 9; ++i)
    addUser("名" + std::to_string(i), "zhong shan", 1000u - static_cast<uint32_t>(i), kTypeName,
            now - 60);
  std::vector<std::string> got = words("zhongshan");
  ASSERT_GE(got.size(), 11u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], "名" + std::to_string(i + 1));
  EXPECT_EQ(std::vector<std::string>(got.begin() + 7, got.begin() + 11),
            (std::vector<std::string>{"中", "名8", "名9", "宗"}));
}

// Words of equal score follow one another in the order of their bytes, whatever their length:
// single characters (three bytes), shorter words and words that differ only after the eighth.
TEST_F(LookupTest, EqualScoresRankByTheWordsBytes) {
  struct Case {
    const char* input;
    const char* pinyin;
    std::vector<std::string> words;  // in byte order
  };
  const Case cases[] = {
      {"zhong", "zhong", {"丙", "乃", "甲"}},
      {"zhongguo", "zhong guo", {"丙国", "乙国", "甲国"}},
      {"zhongguoren", "zhong guo ren", {"中国丙", "中国乙", "中国甲"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(std::is_sorted(c.words.begin(), c.words.end())) << c.input;
    for (auto it = c.words.rbegin(); it != c.words.rend(); ++it)
      dict.systemItems.add(*it, c.pinyin, 77);
    std::vector<std::string> got = words(c.input);
    size_t at = indexOf(got, c.words.front());
    ASSERT_LT(at + c.words.size(), got.size() + 1) << c.input;
    EXPECT_EQ(std::vector<std::string>(got.begin() + static_cast<long>(at),
                                       got.begin() + static_cast<long>(at + c.words.size())),
              c.words)
        << c.input;
  }
}

TEST_F(LookupTest, SplitScore) {
  EXPECT_FLOAT_EQ(dict.splitScore({}, kFoldAll), -1e9f);
  EXPECT_FLOAT_EQ(dict.splitScore({"hm"}, kFoldAll), -1e8f);
  EXPECT_FLOAT_EQ(dict.splitScore({"zhong", "hm"}, kFoldAll), -1e8f);
  float want = 0.55f * log10f(5010.0f) + log10f(3010.0f) - 0.9f;
  EXPECT_FLOAT_EQ(dict.splitScore({"zhong", "guo"}, kFoldAll), want);
}

// A syllable scores its best row, whichever comes first: a single character counts for less,
// so a rarer word of the same key may still beat it, and rows after the best change nothing.
// A syllable's characters are all found however many share its key, and the row after them
// (宗阿, whose key zonga is no prefix of zongguo) never is.
TEST_F(LookupTest, PrefixMatchesTakeEveryRowOfTheKey) {
  dict.systemItems.add("宗阿", "zong a", 50);
  const char* chars[] = {"钟", "终", "忠", "衷", "盅", "锺", "螽", "舯", "蚣", "彸",
                         "伀", "柊", "炂", "妐", "鈡", "籦", "蔠", "鴤", "汷", "幒"};
  size_t added = 0;
  for (size_t total : {2u, 8u, 9u, 20u}) {
    for (; added < total; ++added) dict.systemItems.add(chars[added], "zhong", 40);
    std::vector<std::string> got = words("zhongguo");
    for (size_t i = 0; i < total; ++i) EXPECT_TRUE(has(got, chars[i])) << total << chars[i];
    EXPECT_FALSE(has(got, "宗阿")) << total;
  }
}

TEST_F(LookupTest, SplitScoreTakesTheBestRowOfTheKey) {
  struct Case {
    const char* word;
    uint32_t freq;
    float want;  // zhong's score once the row is added
  };
  const Case cases[] = {
      {"盅", 100, 0.55f * log10f(5010.0f)},     // a rarer character: 中 stays best
      {"种种", 300, log10f(310.0f)},            // a rarer word that beats 中's share
      {"重重", 100, log10f(310.0f)},            // a rarer word that does not beat 种种
      {"钟", 70000, 0.55f * log10f(70010.0f)},  // a character above 中, freq past the table
  };
  for (const Case& c : cases) {
    dict.systemItems.add(c.word, "zhong", c.freq);
    EXPECT_FLOAT_EQ(dict.splitScore({"zhong"}, kFoldAll), c.want) << c.word;
    EXPECT_FLOAT_EQ(dict.splitScore({"zhong"}, {false, false}), c.want) << c.word;
  }
}

// The typing path segments once for the decoder's three readings and takes the first for the
// word list whenever it is sure to be the reading asked for alone, as in the half-typed tail's
// case (wan|glinga searched again for readings that use every letter).
TEST_F(LookupTest, FirstOfThreeReadingsServesAsTheBestAlone) {
  for (const char* input : {"zhongguo", "xian", "wanglinga", "zhongguox", "xi'an", "qqq", "a"}) {
    bool firstIsBest = false;
    Segmentations three = dict.segmentForInput(input, 3, &firstIsBest);
    Segmentations one = dict.segmentForInput(input, 1);
    ASSERT_EQ(three.empty(), one.empty()) << input;
    if (firstIsBest && !one.empty()) {
      EXPECT_EQ(three.front(), one.front()) << input;
    }
  }
}

TEST_F(LookupTest, InitialLetters) {
  std::vector<Candidate> out;
  dict.lookupInitial("zg", out, 5);
  EXPECT_TRUE(out.empty());  // no learned word or name yet
  addUser("中国", "zhong guo", 2, kTypeLearned);
  dict.lookupInitial("zg", out, 5);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].word, "中国");
  dict.lookupInitial("zhongguo", out, 5);
  EXPECT_TRUE(out.empty());  // ordinary pinyin is no abbreviation
  dict.lookupInitial("z", out, 10);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0].word, "中");  // the most frequent z character scores 1000
  EXPECT_FLOAT_EQ(out[0].score, 1000.0f);
  EXPECT_EQ(out.back().word, "中国");
  dict.lookupInitial("z", out, 3);
  EXPECT_EQ(out.size(), 3u);
}

TEST_F(LookupTest, RebuildInitialIndexAndLearnedWords) {
  addUser("中国", "zhong guo", 2, kTypeLearned);
  addUser("张三", "zhang san", 2, kTypeName);
  addUser("中", "zhong", 2, kTypeLearned);      // one syllable: no initials entry
  addUser("坏", "Zhong guo", 2, kTypeLearned);  // upper-case initial: no entry
  addUser("普通", "pu tong", 2, kTypeWord);     // only names and learned words
  EXPECT_EQ(dict.initialIndex.size(), 2u);
  EXPECT_EQ(dict.userItems[dict.initialIndex.at("zg").front()].entry.word, "中国");
  EXPECT_EQ(dict.userItems[dict.initialIndex.at("zs").front()].entry.word, "张三");
  EXPECT_EQ(dict.learnedWords.words(), (std::unordered_set<std::string>{"中国", "中", "坏"}));
}

// Stored keys fold both switches; a switch turned off must mean exact initials or finals
// without losing the words that contain them.
// Under the default fuzzy pinyin a word matched only through folding follows the one spelled
// as typed (张 1300 is commoner than 脏 300, yet zang gives 脏 first), and still comes.
TEST_F(LookupTest, SpelledWordsBeforeTheirFoldedTwins) {
  dict.systemItems.add("脏衫", "zang shan", 150);
  struct Case {
    const char* input;
    const char* first;
    const char* later;
  };
  const Case cases[] = {
      {"zang", "脏", "张"},         {"zhang", "张", "脏"},        {"zan", "赞", "站"},
      {"zangshan", "脏衫", "张三"}, {"zhangsan", "张三", "脏衫"}, {"zho", "中国", "宗"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = words(c.input);
    ASSERT_FALSE(got.empty()) << c.input;
    EXPECT_EQ(got.front(), c.first) << c.input;
    EXPECT_LT(indexOf(got, c.first), indexOf(got, c.later)) << c.input;
    EXPECT_LT(indexOf(got, c.later), got.size()) << c.input;
  }
}

TEST_F(LookupTest, FuzzySwitchesOnAndOff) {
  const FuzzyOptions on = kFoldAll;
  const FuzzyOptions off{false, false};
  const FuzzyOptions flatOnly{true, false};
  struct Case {
    const char* input;
    FuzzyOptions fuzzy;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"zang", on, {"脏", "张", "赞", "站"}, {}},
      {"zang", off, {"脏"}, {"张", "赞", "站"}},
      {"zhang", off, {"张"}, {"脏", "赞", "站"}},
      {"zhan", off, {"站"}, {"赞", "脏"}},
      {"zhongguo", off, {"中国"}, {}},
      {"zongguo", off, {}, {"中国"}},
      {"zongguo", on, {"中国"}, {}},
      {"zanggu", flatOnly, {}, {"中国"}},
      {"zang", flatOnly, {"脏", "张"}, {"赞", "站"}},
      {"zan", flatOnly, {"赞", "站"}, {}},  // zang words stay reachable as completions
      {"zhongg", off, {"中国"}, {}},
      // A half-typed syllable finds what it begins, its initial folded as a syllable's is.
      {"zho", on, {"中", "中国", "宗"}, {}},
      {"zho", off, {"中", "中国"}, {"宗"}},
      {"zon", off, {"宗"}, {"中"}},
      {"shangsan", off, {}, {"张三"}},
      {"zhangsan", off, {"张三"}, {}},
      {"zhang'san", off, {"张三"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = words(c.input, c.fuzzy);
    for (const std::string& w : c.present) EXPECT_TRUE(has(got, w)) << c.input << " " << w;
    for (const std::string& w : c.absent) EXPECT_FALSE(has(got, w)) << c.input << " " << w;
  }
  EXPECT_EQ(words("zhongguo", off).front(), "中国");
  EXPECT_GT(dict.splitScore({"zhong", "guo"}, off), 0);
  EXPECT_FLOAT_EQ(dict.splitScore({"zong", "guo"}, off), -1e8f);
}

// A kept list must be exactly what a fresh lookup gives after whatever happened since: each
// step changes one thing a short input's list depends on (and the list with it), or nothing.
TEST_F(LookupTest, KeptShortListsFollowEveryChange) {
  auto text = [](const std::vector<Candidate>& list) {
    std::string out;
    for (const Candidate& c : list)
      out += c.word + "|" + c.pinyin + "|" + std::to_string(c.freq) + "|" + std::to_string(c.type) +
             "|" + std::to_string(c.lastUsed) + "|" + std::to_string(c.score) + "|" +
             std::to_string(c.cat) + "\n";
    return out;
  };
  // Chosen a day ago less 50 s: its recency factor drops 50 s from now.
  addUser("张", "zhang", 2000, kTypeLearned, now - 86400 + 50);
  const FuzzyOptions off{false, false};
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* input;
    int64_t later;
    FuzzyOptions fuzzy;
    bool differs;  // from the last list of the same input
  };
  const Step steps[] = {
      {"first z", [] {}, "z", 0, kFoldAll, true},
      {"first zh", [] {}, "zh", 0, kFoldAll, true},
      {"z again", [] {}, "z", 0, kFoldAll, false},
      {"zh once 张's recency dropped", [] {}, "zh", 100, kFoldAll, true},
      {"a user copy of 赞", [&] { addUser("赞", "zan", 900, kTypeLearned); }, "z", 100, kFoldAll,
       true},
      {"张 chosen more often",
       [&] {
         dict.findUser("张", "zhang")->entry.freq = 3000;
         dict.rebuildInitialIndex();
       },
       "zh", 100, kFoldAll, true},
      {"a user word of another letter", [&] { addUser("安", "an", 3, kTypeLearned); }, "zh", 100,
       kFoldAll, false},
      {"an organisation's name",
       [&] {
         addUser("郑", "zheng", 40, kTypeName);
         dict.findUser("郑", "zheng")->entry.cat = 1;
         dict.rebuildInitialIndex();
       },
       "zh", 100, kFoldAll, true},
      {"zh again, from the kept list", [] {}, "zh", 100, kFoldAll, false},
      {"first an", [] {}, "an", 100, kFoldAll, true},
      {"fuzzy switches off", [] {}, "an", 100, off, true},
      {"a new system word", [&] { dict.systemItems.add("仄", "ze", 100); }, "z", 100, kFoldAll,
       true},
      {"a dated system word",
       [&] { dict.systemItems.add("杂", "za", 100, kTypeWord, now - 86400 + 150); }, "za", 100,
       kFoldAll, true},
      {"za once 杂's recency dropped", [] {}, "za", 200, kFoldAll, true},
      {"first zan", [] {}, "zan", 100, kFoldAll, true},
      {"a user word read zan", [&] { addUser("暂", "zan", 70, kTypeLearned); }, "zan", 100,
       kFoldAll, true},
      {"zan again, from the kept list", [] {}, "zan", 100, kFoldAll, false},
      {"zan with the switches off", [] {}, "zan", 100, off, true},
      {"a system word read zan", [&] { dict.systemItems.add("攒", "zan", 500); }, "zan", 100, off,
       true},
      {"zh with the new system words", [] {}, "zh", 100, kFoldAll, true},
      {"za with 攒", [] {}, "za", 200, kFoldAll, true},
      // Inputs under three letters list single characters only: a word learned leaves them.
      {"a learned word read zhang san", [&] { addUser("张三", "zhang san", 5, kTypeLearned); },
       "zh", 100, kFoldAll, false},
      {"za with 张三 learned", [] {}, "za", 200, kFoldAll, false},
      {"zan lists 张三", [] {}, "zan", 100, kFoldAll, true},
      {"a learned word read zuo ye", [&] { addUser("作业", "zuo ye", 5, kTypeLearned); }, "zan",
       100, kFoldAll, false},
      {"zuo lists 作业", [] {}, "zuo", 100, kFoldAll, true},
      {"a learned character read zuo", [&] { addUser("做", "zuo", 50, kTypeLearned); }, "z", 100,
       kFoldAll, true},
      // A date ahead of the clock (another machine's) scores as undated until the clock
      // passes it.
      {"a character chosen ahead of the clock",
       [&] { addUser("咋", "za", 60, kTypeLearned, now + 300); }, "za", 200, kFoldAll, true},
      {"za once the clock passed 咋's date", [] {}, "za", 400, kFoldAll, true},
      {"za again, from the kept list", [] {}, "za", 500, kFoldAll, false},
      // Thousands of user rows under one letter are kept like a few; a three-letter input
      // leading that many is looked up afresh.
      {"2,100 learned characters read zuo",
       [&] {
         for (uint32_t i = 0; i < 2100; ++i) {
           std::string word;
           appendUtf8(word, 0x4E00 + i);
           dict.userItems.push_back({Dictionary::keyOf("zuo"),
                                     {word, "zuo", 1 + i % 50, kTypeLearned, now - i * 600, 0}});
         }
         std::sort(dict.userItems.begin(), dict.userItems.end(), itemLess);
         dict.rebuildInitialIndex();
       },
       "zu", 500, kFoldAll, true},
      {"zu again, from the kept list", [] {}, "zu", 500, kFoldAll, false},
      {"zu once one of them aged past a day", [] {}, "zu", 700, kFoldAll, true},
      {"zuo among them", [] {}, "zuo", 700, kFoldAll, true},
      {"zuo again", [] {}, "zuo", 700, kFoldAll, false},
  };
  LookupMemo memo;
  std::map<std::string, std::string> last;
  for (const Step& s : steps) {
    s.change();
    Segmentations best = dict.segmentForInput(s.input, 1);
    std::vector<Candidate> kept{Candidate{}};
    std::vector<Candidate> fresh;
    convert::SyllableGraph graph(dict, s.input);
    memo.lookup(dict, graph, best, s.fuzzy, kept, 120, now + s.later);
    LookupMemo().lookup(dict, graph, best, s.fuzzy, fresh, 120, now + s.later);
    EXPECT_EQ(text(kept), text(fresh)) << s.what;
    EXPECT_EQ(text(fresh) != last[s.input], s.differs) << s.what;
    last[s.input] = text(fresh);
  }
}

}  // namespace
}  // namespace kavri
