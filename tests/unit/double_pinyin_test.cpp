// Double pinyin: the key charts against the syllable inventory, the reading of key runs,
// and the engine and the input session typing in a scheme.
#include "core/double_pinyin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core_test_util.h"
#include "hook_fake.h"

namespace kavri {
namespace {

constexpr PinyinScheme kSchemes[] = {PinyinScheme::ms,      PinyinScheme::xiaohe,
                                     PinyinScheme::ziranma, PinyinScheme::sogou,
                                     PinyinScheme::abc,     PinyinScheme::pyjj};

const DoublePinyinScheme& chart(PinyinScheme s) {
  return *doublePinyinScheme(s);
}

SyllableSet shippedSyllables() {
  SyllableSet set;
  EXPECT_TRUE(set.load(std::string(KAVRI_DATA_DIR) + "/syllables.txt"));
  return set;
}

std::vector<std::string> shippedSyllableList() {
  std::vector<std::string> out;
  std::istringstream in(test::readFile(std::string(KAVRI_DATA_DIR) + "/syllables.txt"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(DoublePinyinChart, EverySyllableHasOneSpellingThatReadsBack) {
  const SyllableSet set = shippedSyllables();
  const std::vector<std::string> all = shippedSyllableList();
  ASSERT_GT(all.size(), 400u);
  for (PinyinScheme s : kSchemes) {
    SCOPED_TRACE(static_cast<int>(s));
    std::set<std::string> unspelled;
    std::set<std::string> readsOther;
    for (const std::string& syl : all) {
      const std::string keys = spellSyllable(chart(s), syl);
      if (keys.empty()) {
        unspelled.insert(syl);
        continue;
      }
      ASSERT_EQ(keys.size(), 2u) << syl;
      // Reading back is a function of the keys: two syllables of one spelling cannot both.
      if (readPair(chart(s), set, keys[0], keys[1]) != syl) readsOther.insert(syl);
    }
    // The interjections have no final to type; lo is typed as luo is, which it yields to.
    EXPECT_EQ(unspelled, (std::set<std::string>{"hm", "hng", "m", "n", "ng"}));
    EXPECT_EQ(readsOther, (std::set<std::string>{"lo"}));
  }
}

struct Known {
  PinyinScheme scheme;
  const char* syllable;
  const char* keys;
};

// From the schemes' published key charts: the two-letter initials, a final on each shared
// key, ü, and the syllables without an initial.
const Known kKnown[] = {
    {PinyinScheme::xiaohe, "xiao", "xn"},   {PinyinScheme::xiaohe, "xin", "xb"},
    {PinyinScheme::xiaohe, "shuang", "ul"}, {PinyinScheme::xiaohe, "chuai", "ik"},
    {PinyinScheme::xiaohe, "zhong", "vs"},  {PinyinScheme::xiaohe, "lv", "lv"},
    {PinyinScheme::xiaohe, "jue", "jt"},    {PinyinScheme::xiaohe, "a", "aa"},
    {PinyinScheme::xiaohe, "ai", "ai"},     {PinyinScheme::xiaohe, "ang", "ah"},
    {PinyinScheme::ms, "zhuang", "vd"},     {PinyinScheme::ms, "ling", "l;"},
    {PinyinScheme::ms, "lv", "ly"},         {PinyinScheme::ms, "lve", "lt"},
    {PinyinScheme::ms, "chuai", "iy"},      {PinyinScheme::ms, "a", "oa"},
    {PinyinScheme::ms, "er", "or"},         {PinyinScheme::ms, "ou", "ob"},
    {PinyinScheme::sogou, "ling", "l;"},    {PinyinScheme::sogou, "ei", "oz"},
    {PinyinScheme::ziranma, "ling", "ly"},  {PinyinScheme::ziranma, "xiong", "xs"},
    {PinyinScheme::ziranma, "shui", "uv"},  {PinyinScheme::ziranma, "ang", "ah"},
    {PinyinScheme::ziranma, "e", "ee"},     {PinyinScheme::abc, "zhang", "ah"},
    {PinyinScheme::abc, "chuan", "ep"},     {PinyinScheme::abc, "shi", "vi"},
    {PinyinScheme::abc, "liu", "lr"},       {PinyinScheme::abc, "lv", "lv"},
    {PinyinScheme::abc, "ai", "ol"},        {PinyinScheme::pyjj, "sheng", "it"},
    {PinyinScheme::pyjj, "chang", "ug"},    {PinyinScheme::pyjj, "xing", "xq"},
    {PinyinScheme::pyjj, "er", "eq"},       {PinyinScheme::pyjj, "ai", "as"},
    {PinyinScheme::pyjj, "ou", "op"},
};

TEST(DoublePinyinChart, KnownSpellingsOfThePublishedCharts) {
  for (const Known& k : kKnown)
    EXPECT_EQ(spellSyllable(chart(k.scheme), k.syllable), k.keys)
        << static_cast<int>(k.scheme) << " " << k.syllable;
  EXPECT_EQ(doublePinyinScheme(PinyinScheme::quanpin), nullptr);
  EXPECT_TRUE(usesSemicolon(chart(PinyinScheme::ms)));
  EXPECT_FALSE(usesSemicolon(chart(PinyinScheme::xiaohe)));
}

TEST(DoublePinyinKeys, PairsBecomeSyllablesAndTheRestStaysTyped) {
  const SyllableSet set = shippedSyllables();
  struct Case {
    PinyinScheme scheme;
    const char* keys;
    const char* composition;  // pieces joined by apostrophes
    const char* shown;
  };
  const Case cases[] = {
      {PinyinScheme::xiaohe, "nihc", "ni'hao", "ni hao"},
      // A lone last key is the initial it types, as a half-typed full-pinyin syllable is.
      {PinyinScheme::xiaohe, "nihcv", "ni'hao'zh", "ni hao zh"},
      {PinyinScheme::xiaohe, "xian", "xi'an", "xi an"},
      // Keys that spell nothing (biu is no syllable) stay as they were typed.
      {PinyinScheme::xiaohe, "bqni", "bq'ni", "bq ni"},
      {PinyinScheme::ms, "l;oj", "ling'an", "ling an"},
      {PinyinScheme::ms, "o", "o", "o"},
      {PinyinScheme::abc, "a", "zh", "zh"},
  };
  for (const Case& c : cases) {
    const auto pieces = readKeys(chart(c.scheme), set, c.keys);
    EXPECT_EQ(joinPieces(pieces, '\''), c.composition) << c.keys;
    EXPECT_EQ(joinPieces(pieces, ' '), c.shown) << c.keys;
    size_t keys = 0;
    for (const KeyPiece& p : pieces) keys += p.keys;
    EXPECT_EQ(keys, std::string(c.keys).size()) << c.keys;
  }
}

// The engine on the core fixture: 西安 and 先, 中国 and 中国人.
class DoublePinyinEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(eng.init(test::coreFixtureDir(), user.str()));
    eng.settings().scheme = PinyinScheme::xiaohe;
  }
  void type(const std::string& keys) {
    eng.reset();
    eng.input(keys);
  }
  size_t indexOf(const std::string& word) const {
    const auto& c = eng.candidates();
    auto it = std::find_if(c.begin(), c.end(),
                           [&](const Candidate& x) { return x.word == word && x.sylEnds.empty(); });
    return static_cast<size_t>(it - c.begin());
  }

  test::TempDir user;
  Engine eng;
};

TEST_F(DoublePinyinEngine, KeysAreSyllablesWithFixedBoundaries) {
  type("xian");  // xi an, never xian
  EXPECT_EQ(eng.raw(), "xi'an");
  EXPECT_EQ(eng.shownComposition(), "xi an");
  EXPECT_EQ(eng.typedKeys(), "xian");
  ASSERT_FALSE(eng.candidates().empty());
  EXPECT_EQ(eng.candidates().front().word, "西安");
  EXPECT_EQ(indexOf("先"), eng.candidates().size());

  eng.settings().scheme = PinyinScheme::quanpin;
  type("xian");
  EXPECT_EQ(eng.shownComposition(), "xian");
  EXPECT_LT(indexOf("先"), eng.candidates().size());
}

TEST_F(DoublePinyinEngine, CandidatesAreFullPinyinsWithTheBoundariesItNeeds) {
  struct Case {
    const char* keys;
    const char* full;  // the same syllables typed in full pinyin
  };
  // 中国 and 中 stay choosable beside 中国人 where no boundary needs an apostrophe; where
  // one does, all get one.
  const Case cases[] = {
      {"vsgorf", "zhongguoren"}, {"xian", "xi'an"}, {"vsgoxian", "zhong'guo'xi'an"}};
  for (const Case& c : cases) {
    eng.settings().scheme = PinyinScheme::quanpin;
    type(c.full);
    const std::vector<Candidate> full = eng.candidates();
    eng.settings().scheme = PinyinScheme::xiaohe;
    type(c.keys);
    EXPECT_EQ(eng.raw(), c.full);
    ASSERT_EQ(eng.candidates().size(), full.size()) << c.keys;
    for (size_t i = 0; i < full.size(); ++i) EXPECT_EQ(eng.candidates()[i].word, full[i].word);
  }
}

TEST_F(DoublePinyinEngine, BackspaceTakesOneKey) {
  type("vsgo");
  eng.backspace();
  EXPECT_EQ(eng.typedKeys(), "vsg");
  EXPECT_EQ(eng.shownComposition(), "zhong g");
  eng.backspace();
  eng.backspace();
  EXPECT_EQ(eng.shownComposition(), "zh");
  eng.backspace();
  EXPECT_TRUE(eng.raw().empty());
  EXPECT_TRUE(eng.candidates().empty());
  eng.input("xi");  // a fresh composition after the last key went
  EXPECT_EQ(eng.raw(), "xi");
}

TEST_F(DoublePinyinEngine, PartialCommitKeepsTheKeysOfTheRest) {
  type("vsgoxian");  // zhong guo xi an
  const size_t word = indexOf("中国");
  ASSERT_LT(word, eng.candidates().size());
  EXPECT_EQ(eng.commit(word), "中国");
  EXPECT_EQ(eng.typedKeys(), "xian");
  EXPECT_EQ(eng.raw(), "xi'an");  // not xian: the boundary the keys set stays
  ASSERT_FALSE(eng.candidates().empty());
  EXPECT_EQ(eng.candidates().front().word, "西安");
  eng.backspace();
  EXPECT_EQ(eng.shownComposition(), "xi a");
}

TEST_F(DoublePinyinEngine, LearnedWordsKeepTheirFullPinyin) {
  type("vsgorf");  // zhong guo ren
  ASSERT_FALSE(eng.candidates().empty());
  EXPECT_EQ(eng.commit(0), "中国人");
  const auto& items = eng.dict().userItems;
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const Dictionary::Item& i) {
    return i.entry.word == "中国人" && i.entry.pinyin == "zhong guo ren";
  }));
  // What was learned in double pinyin is learned for full pinyin too.
  eng.settings().scheme = PinyinScheme::quanpin;
  type("zhongguoren");
  ASSERT_FALSE(eng.candidates().empty());
  EXPECT_TRUE(std::any_of(eng.candidates().begin(), eng.candidates().end(),
                          [](const Candidate& c) { return c.word == "中国人" && c.learned; }));
}

TEST_F(DoublePinyinEngine, EditModeCorrectsASentenceTypedInKeys) {
  type("vsgorf");
  ASSERT_TRUE(eng.beginEdit(0, 0));
  EXPECT_FALSE(eng.candidates().empty());
  eng.endEdit();
  EXPECT_EQ(eng.shownComposition(), "zhong guo ren");
  EXPECT_EQ(eng.typedKeys(), "vsgorf");
}

TEST_F(DoublePinyinEngine, ASwitchOfSchemeLeavesTheCompositionAsItWasTyped) {
  eng.settings().scheme = PinyinScheme::quanpin;
  type("zhong");
  eng.settings().scheme = PinyinScheme::xiaohe;
  eng.input("guo");
  EXPECT_EQ(eng.raw(), "zhongguo");
  EXPECT_EQ(eng.shownComposition(), "zhongguo");

  // And one begun in keys goes on as full pinyin once the scheme is switched back.
  type("nihc");
  eng.settings().scheme = PinyinScheme::quanpin;
  eng.backspace();
  EXPECT_EQ(eng.raw(), "niha");
  eng.input("n");
  EXPECT_EQ(eng.shownComposition(), "nihan");
}

}  // namespace

namespace test {
namespace {

class DoublePinyinTyping : public TypingTest {};

TEST_F(DoublePinyinTyping, ThePinyinRowShowsSyllablesAndEnterTypesTheKeys) {
  eng.settings().scheme = PinyinScheme::xiaohe;
  kb.type("nihc");
  EXPECT_EQ(utf8FromUnits(kb.fe.shown.topRow), "ni hao");
  kb.type("\n");
  EXPECT_EQ(kb.fe.appText, "nihc");
  kb.type("nihc ");
  EXPECT_EQ(kb.fe.appText, "nihc你好");
}

TEST_F(DoublePinyinTyping, SemicolonIsAFinalOnlyWhereItSpellsOne) {
  eng.settings().scheme = PinyinScheme::ms;
  kb.type("x;");  // xing
  EXPECT_EQ(utf8FromUnits(kb.fe.shown.topRow), "xing");
  kb.type("{Back}");
  EXPECT_EQ(utf8FromUnits(kb.fe.shown.topRow), "x");
  kb.type("{Esc}ni;");  // after a whole syllable ; is punctuation again
  EXPECT_EQ(kb.fe.appText, "你；");
}

}  // namespace
}  // namespace test
}  // namespace kavri
