// The sentence decoder on small hand-made dictionaries: edge scores, seam bonus, lattice
// limits, the two segmentations, de-duplication and the fields of sentence candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <sstream>

#include "core/dict.h"
#include "core/dict_weights.h"
#include "core_test_util.h"
#include "lm_fixture.h"

namespace kavri {
namespace {

class SentenceTest : public ::testing::Test {
 protected:
  void SetUp() override { test::loadFixtureSyllables(d); }

  void add(const std::string& word, const std::string& pinyin, uint32_t freq,
           uint8_t type = kTypeWord, int64_t lastUsed = 0) {
    if (type == kTypeWord) {
      d.systemItems.add(word, pinyin, freq, type, lastUsed);
    } else {
      auto& items = d.userItems;
      items.push_back({Dictionary::keyOf(pinyin), {word, pinyin, freq, type, lastUsed, 0}});
      std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : a.entry.freq > b.entry.freq;
      });
      d.rebuildInitialIndex();
    }
    d.buildSylFreq();
  }

  std::vector<Candidate> decode(const std::string& input, size_t limit = 8,
                                FuzzyOptions fuzzy = kFoldAll) const {
    std::vector<Candidate> out{Candidate{}};  // must be cleared
    d.decodeSentence(input, fuzzy, decoder, out, limit);
    return out;
  }

  // The word pairs and triples listed for one decode, and the sentence it must choose.
  using Pair = std::tuple<const char*, const char*, float>;
  using Triple = std::tuple<const char*, const char*, const char*, float>;
  struct ContextCase {
    std::vector<Pair> pairs;
    std::vector<Triple> triples;
    const char* input;
    const char* best;
  };
  void expectBestWithContext(std::span<const ContextCase> cases) {
    for (const ContextCase& c : cases) {
      d.wordPairs.clear();
      for (auto [a, b, w] : c.pairs) d.wordPairs.add(a, b, w);
      for (auto [a, b, w, gain] : c.triples) d.wordPairs.addTriple(a, b, w, gain);
      std::vector<Candidate> out = decode(c.input);
      ASSERT_FALSE(out.empty()) << c.input;
      EXPECT_EQ(out.front().word, c.best) << c.input << " " << c.triples.size();
    }
  }

  std::vector<std::string> words(const std::string& input, size_t limit = 8) const {
    std::vector<std::string> w;
    for (const Candidate& c : decode(input, limit)) w.push_back(c.word);
    return w;
  }

  Dictionary d;
  mutable SentenceDecoder decoder;  // keeps its lattices across the calls of a test
};

TEST_F(SentenceTest, WorkedEdgeScores) {
  struct Case {
    const char* word;
    const char* pinyin;
    uint32_t freq;
    uint8_t type;
    int64_t lastUsed;
    const char* input;
    float score;
  } cases[] = {
      {"我", "wo", 999, kTypeWord, 0, "wo", -2.64f},
      {"你好", "ni hao", 999, kTypeWord, 0, "nihao", 3.5909f},
      {"中国人", "zhong guo ren", 99999, kTypeWord, 0, "zhongguoren", 8.0f},
      {"你好", "ni hao", 0, kTypeLearned, 0, "nihao", 5.6f},
      {"张三", "zhang san", 10, kTypeName, 0, "zhangsan", 6.6414f},
      {"张三", "zhang san", 10, kTypeName, 0, "zhangsanwo", 5.8414f - 2.64f},
      {"张三", "zhang san", 10, kTypeName, 1000, "zhangsanwo", 6.6414f - 2.64f},
  };
  for (const Case& c : cases) {
    d = Dictionary();
    test::loadFixtureSyllables(d);
    add("我", "wo", 999);
    add(c.word, c.pinyin, c.freq, c.type, c.lastUsed);
    std::vector<Candidate> out = decode(c.input);
    ASSERT_FALSE(out.empty()) << c.input;
    EXPECT_NEAR(out[0].score, c.score, 1e-4) << c.word << " " << c.input;
  }
}

TEST_F(SentenceTest, SeamBonus) {
  EXPECT_EQ(d.transitionBonus("中", "国", "guo"), 0.0f);  // no pair table
  d.pairFreqs = {{"国L中guo", 100}, {"国L美guo", 4000000000u}, {"国L大guo", 0}};
  EXPECT_NEAR(d.transitionBonus("中", "国", "guo"), 0.441f, 1e-3);
  EXPECT_EQ(d.transitionBonus("美", "国", "guo"), 1.0f);
  EXPECT_EQ(d.transitionBonus("大", "国", "guo"), 0.0f);
  EXPECT_EQ(d.transitionBonus("", "国", "guo"), 0.0f);
  EXPECT_EQ(d.transitionBonus("中", "国", ""), 0.0f);

  // The seam decides between two readings-alike words of equal weight.
  add("中", "zhong", 999);
  add("国", "guo", 999);
  add("果", "guo", 999);
  std::vector<Candidate> out = decode("zhongguo");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].word, "中国");
  EXPECT_NEAR(out[0].score, 2 * -2.64f + 0.441f, 1e-3);
}

TEST_F(SentenceTest, CandidateFields) {
  add("你好", "ni hao", 2000);
  add("我", "wo", 500);
  add("中国人", "zhong guo ren", 800);
  std::vector<Candidate> out = decode("nihaowozhongguoren");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].word, "你好我中国人");
  EXPECT_EQ(out[0].pinyin, "ni hao wo zhong guo ren");
  EXPECT_EQ(out[0].sylEnds, (std::vector<uint16_t>{2, 3, 6}));
  EXPECT_EQ(out[0].type, kTypeWord);
  EXPECT_EQ(out[0].freq, 0u);
  EXPECT_FALSE(out[0].learned);

  add("你好", "ni hao", 5, kTypeLearned);
  out = decode("nihaowozhongguoren");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].type, kTypeLearned);
  add("中国人", "zhong guo ren", 5, kTypeName);
  out = decode("nihaowozhongguoren");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].type, kTypeName);  // a name outranks learned words in the type
}

TEST_F(SentenceTest, NoSentenceWithoutFullPath) {
  add("你好", "ni hao", 2000);
  EXPECT_TRUE(decode("").empty());
  EXPECT_TRUE(decode("nihaowo").empty());  // nothing covers wo
  EXPECT_TRUE(decode("zzzz").empty());
}

TEST_F(SentenceTest, SyllableCountFilter) {
  add("先", "xian", 5000);
  add("西", "xi", 100);
  add("安", "an", 100);
  EXPECT_EQ(words("xi'an"), (std::vector<std::string>{"西安"}));
  add("西安", "xi an", 100);
  std::vector<Candidate> out = decode("xian");
  // A two-syllable word placed on one typed syllable counts its own syllables.
  auto it =
      std::find_if(out.begin(), out.end(), [](const Candidate& c) { return c.word == "西安"; });
  ASSERT_NE(it, out.end());
  EXPECT_EQ(it->sylEnds, (std::vector<uint16_t>{2}));
}

TEST_F(SentenceTest, LongWordsOnlyFromUserEntries) {
  add("我", "wo", 1);
  auto wos = [](int n) {
    std::string input, pinyin, word;
    for (int i = 0; i < n; ++i) {
      input += i ? "'wo" : "wo";  // one segmentation only
      pinyin += i ? " wo" : "wo";
      word += "窝";
    }
    return std::tuple{input, pinyin, word};
  };
  auto [in6, py6, w6] = wos(6);
  auto [in7, py7, w7] = wos(7);
  auto [in16, py16, w16] = wos(16);
  auto [in17, py17, w17] = wos(17);
  add(w6, py6, 100);
  add(w7, py7, 100);
  auto has = [&](const std::string& in, const std::string& w) {
    std::vector<std::string> list = words(in);
    return std::find(list.begin(), list.end(), w) != list.end();
  };
  EXPECT_TRUE(has(in6, w6));
  EXPECT_FALSE(has(in7, w7));  // a system word of seven syllables is never placed
  add(w7, py7, 100, kTypeLearned);
  add(w16, py16, 100, kTypeLearned);
  add(w17, py17, 100, kTypeLearned);
  EXPECT_TRUE(has(in7, w7));
  EXPECT_TRUE(has(in16, w16));
  EXPECT_FALSE(has(in17, w17));
}

TEST_F(SentenceTest, SecondSegmentationPenaltyLimitAndDedup) {
  // tian splits best as ti|an (frequent syllables), second as tian.
  add("提", "ti", 5000000);
  add("安", "an", 5000000);
  add("天", "tian", 9999);
  for (const char* w : {"田", "填", "甜", "添", "舔", "恬"}) add(w, "tian", 999);
  Segmentations segs = d.segmentForInput("tian", 3);
  ASSERT_GE(segs.size(), 2u);
  ASSERT_EQ(segs[0], (Segmentation{"ti", "an"}));
  ASSERT_EQ(segs[1], (Segmentation{"tian"}));

  std::vector<Candidate> out = decode("tian", 20);
  // First run: one path; second run: seven one-character paths, cut to six.
  EXPECT_EQ(out.size(), 7u);
  auto find = [&](const std::string& w) {
    return std::find_if(out.begin(), out.end(), [&](const Candidate& c) { return c.word == w; });
  };
  ASSERT_NE(find("天"), out.end());
  EXPECT_NEAR(find("天")->score, 0.32f * 4 - 3.6f - 0.4f, 1e-4);
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end(),
                             [](const auto& a, const auto& b) { return a.score > b.score; }));

  // The same text from both segmentations appears once, with the better score.
  add("提案", "ti an", 999);
  out = decode("tian", 20);
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const auto& c) { return c.word == "提案"; }),
            1);
  EXPECT_NEAR(find("提案")->score, 3.5909f, 1e-4);

  EXPECT_EQ(decode("tian", 3).size(), 3u);
  EXPECT_EQ(decode("tian", 1).size(), 1u);
}

// A second segmentation with more syllables than the first pays for each one it adds.
TEST_F(SentenceTest, SecondSegmentationPaysPerAddedSyllable) {
  add("天", "tian", 1000000);
  add("提", "ti", 999);
  add("安", "an", 999);
  Segmentations segs = d.segmentForInput("tian", 3);
  ASSERT_GE(segs.size(), 2u);
  ASSERT_EQ(segs[0], (Segmentation{"tian"}));
  ASSERT_EQ(segs[1], (Segmentation{"ti", "an"}));
  std::vector<Candidate> out = decode("tian", 20);
  auto it =
      std::find_if(out.begin(), out.end(), [](const Candidate& c) { return c.word == "提安"; });
  ASSERT_NE(it, out.end());
  EXPECT_NEAR(it->score, 2 * (0.32f * 3 - 3.6f) - kSecondPenalty - kSecondPerSyllable, 1e-4);
  EXPECT_EQ(out.front().word, "天");
}

// Beside a reading of syllables only, the decoder's second reading is the next one of syllables
// only: xi|anshi (an unread final piece, cheaper than two rare syllables) would leave no room
// for xi|an|shi.
TEST_F(SentenceTest, SecondSegmentationReadsAsSyllablesWhenTheFirstDoes) {
  add("的", "de", 10000000);
  for (const char* syl : {"xi", "an", "xian", "shi"}) add("字", syl, 1000);
  Segmentations segs = d.segmentForInput("xianshi", 3);
  ASSERT_GE(segs.size(), 3u);
  EXPECT_EQ(segs[0], (Segmentation{"xian", "shi"}));
  EXPECT_EQ(segs[1], (Segmentation{"xi", "an", "shi"}));
  EXPECT_EQ(segs[2], (Segmentation{"xi", "anshi"}));
}

TEST_F(SentenceTest, FuzzySwitchesOffStillMatchExactSpelling) {
  add("中", "zhong", 999);
  add("宗", "zong", 999);
  add("国", "guo", 999);
  add("人", "ren", 999);
  FuzzyOptions off{false, false};
  std::vector<Candidate> out = decode("zhongguoren", 8, off);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].word, "中国人");
  EXPECT_EQ(decode("zhongguoren").size(), 2u);  // folded: zong also fits
}

// Folded keys join zhan and zhang; of two words scoring alike, the one spelled as typed wins.
TEST_F(SentenceTest, EqualScoresPreferTheTypedSpelling) {
  add("全站", "quan zhan", 1);
  add("权杖", "quan zhang", 1);
  EXPECT_EQ(words("quanzhang"), (std::vector<std::string>{"权杖", "全站"}));
  EXPECT_EQ(words("quanzhan"), (std::vector<std::string>{"全站", "权杖"}));
}

// A word matching the typed letters only through fuzzy folding loses to the word spelled as
// typed unless it is far more frequent, and still fills a span no spelled word does.
TEST_F(SentenceTest, SpelledWordsBeatTheirFoldedTwins) {
  struct Case {
    const char* input;
    std::vector<std::tuple<const char*, const char*, uint32_t>> words;
    const char* best;
  };
  const Case cases[] = {
      {"sichang", {{"市场", "shi chang", 1500}, {"四场", "si chang", 999}}, "四场"},
      {"shichang", {{"市场", "shi chang", 1500}, {"四场", "si chang", 999}}, "市场"},
      {"sichang", {{"市场", "shi chang", 1500}}, "市场"},
      {"fangzi", {{"放置", "fang zhi", 1500}, {"房子", "fang zi", 999}}, "房子"},
  };
  for (const Case& c : cases) {
    d = Dictionary();
    test::loadFixtureSyllables(d);
    for (auto [w, py, f] : c.words) add(w, py, f);
    std::vector<std::string> got = words(c.input);
    ASSERT_FALSE(got.empty()) << c.input;
    EXPECT_EQ(got.front(), c.best) << c.input;
  }
  // Each folded syllable costs the same: shi shang typed si san scores two costs below itself.
  add("时尚", "shi shang", 999);
  float spelled = decode("shishang").front().score;
  std::vector<Candidate> out = decode("sisan");
  auto it =
      std::find_if(out.begin(), out.end(), [](const Candidate& c) { return c.word == "时尚"; });
  ASSERT_NE(it, out.end());
  EXPECT_NEAR(it->score, spelled - 2 * kFoldedSyllableCost, 1e-4);
}

// The decoder keeps its lattice from call to call. Whatever came before (typing, deleting,
// another segmentation, a change of any list it reads), a call must give exactly what the
// a fresh decoder gives.
TEST_F(SentenceTest, KeptLatticeGivesWhatAFreshDecodeGives) {
  for (auto [w, py, f] : std::initializer_list<std::tuple<const char*, const char*, uint32_t>>{
           {"中", "zhong", 900},
           {"国", "guo", 800},
           {"人", "ren", 700},
           {"民", "min", 300},
           {"中国", "zhong guo", 5000},
           {"人民", "ren min", 4000},
           {"国人", "guo ren", 900},
           {"西", "xi", 500},
           {"安", "an", 500},
           {"先", "xian", 800},
           {"好", "hao", 600},
           {"张", "zhang", 400},
           {"三", "san", 400}})
    add(w, py, f);
  auto text = [](const std::vector<Candidate>& list) {
    std::ostringstream o;
    for (const Candidate& c : list) {
      o << c.word << ' ' << c.pinyin << ' ' << c.score << ' ' << int(c.type);
      for (uint16_t e : c.sylEnds) o << ',' << e;
      o << '\n';
    }
    return o.str();
  };
  auto check = [&](const std::string& input, FuzzyOptions fuzzy = kFoldAll) {
    std::vector<Candidate> kept;
    d.decodeSentence(input, fuzzy, decoder, kept, 8);
    std::vector<Candidate> fresh;
    d.decodeSentence(input, fuzzy, fresh, 8);
    EXPECT_EQ(text(kept), text(fresh)) << input;
    return text(kept);
  };
  const std::string line = "zhongguorenminxi'anzhangsan";
  for (size_t k = 1; k <= line.size(); ++k) check(line.substr(0, k));
  for (size_t k = line.size(); k > 5; --k) check(line.substr(0, k));
  // The second reading differs from the first at its start (xi an, xian) or at its end.
  const std::string early = "xianzhongguoxianrenxian";
  for (size_t k = 1; k <= early.size(); ++k) check(early.substr(0, k));
  for (size_t k = early.size(); k > 3; --k) check(early.substr(0, k));
  check("zhongguorenmin", FuzzyOptions{false, true});

  std::string before = check("zhongguorenmin");
  add("锅人民", "guo ren min", 9, kTypeLearned);
  EXPECT_NE(check("zhongguorenmin"), before);
  // Rows under the spans' letters change around their words: kept spans stay right.
  std::string learned = check("zhongguorenmin");
  add("中午", "zhong wu", 3, kTypeLearned);
  add("人们", "ren men", 3, kTypeLearned);
  EXPECT_EQ(check("zhongguorenmin"), learned);
  d.userItems.front().entry.freq += 1000;  // changed in place
  d.rebuildInitialIndex();
  check("zhongguorenmin");
  d.userItems.clear();
  d.rebuildInitialIndex();
  EXPECT_EQ(check("zhongguorenmin"), before);

  add("张三", "zhang san", 5, kTypeName);  // never chosen: scores less inside a sentence
  check("zhangsan");
  check("zhangsanhao");
  check("zhangsan");
  d.systemItems.add("三好", "san hao", 90000);
  check("zhangsanhao");
  // A span's words come back when its syllables do: elsewhere, or no longer the whole input.
  d.systemItems.add("李四", "li si", 5, kTypeName);
  for (const char* input : {"lisi", "lisihao", "lisi", "haolisi", "haolisih", "haolisi", "lisi"})
    check(input);
  d.pairFreqs = {{"三L张san", 500}};
  check("zhangsanhao");
  before = check("zhongguorenmin");
  d.wordPairs.add("中国", "人民", 5.0f);
  EXPECT_NE(check("zhongguorenmin"), before);
  for (size_t k = 1; k <= line.size(); ++k) check(line.substr(0, k));
  std::string paired = check("zhongguorenmin");
  d.wordPairs.addWord("人民", "ren min", -3.0f);  // the model's probabilities now score words
  EXPECT_NE(check("zhongguorenmin"), paired);
  for (size_t k = 1; k <= line.size(); ++k) check(line.substr(0, k));
  d.wordPairs.addBoundary("锅", ClauseSide::Start, 12.0f);  // a lift the first word may have
  d.wordPairs.addBoundary("三", ClauseSide::End, 12.0f);    // and the last
  for (size_t k = 1; k <= line.size(); ++k) check(line.substr(0, k));
  d.wordPairs.addTriple("中国", "人民", "西安", 20.0f);  // and a triple of words
  for (size_t k = 1; k <= line.size(); ++k) check(line.substr(0, k));
  d.wordPairs.clear();
  EXPECT_EQ(check("zhongguorenmin"), before);
  // A word trigram model scores every seam, some of them below nothing.
  test::ModelBuilder m;
  m.unigram("中国", -3.0f, -0.5f);
  m.unigram("人民", -3.5f, 0.4f);
  m.unigram("西安", -4.0f, -2.0f);
  m.unigram("人", -2.5f, -1.0f);
  m.bigram("中国", "人民", -1.0f, -0.8f);
  m.bigram("人民", "西安", -2.0f);
  m.trigram("中国", "人民", "西安", -0.5f);
  std::string why;
  ASSERT_TRUE(d.languageModel.loadBytes(m.bytes(), why)) << why;
  EXPECT_NE(check("zhongguorenmin"), before);
  for (size_t k = 1; k <= line.size(); ++k) check(line.substr(0, k));
  for (size_t k = line.size(); k > 5; --k) check(line.substr(0, k));
  for (size_t k = 1; k <= early.size(); ++k) check(early.substr(0, k));
  d.languageModel.clear();
  EXPECT_EQ(check("zhongguorenmin"), before);
}

// A pair of words that often stand together outweighs their own frequencies at the seam; a
// pair not listed adds nothing. A word triple adds what its third word gains after the first
// two, on top of the pair of the last two; without the first word before them it adds nothing.
TEST_F(SentenceTest, WordPairsAndTriplesChangeTheChosenSentence) {
  add("你", "ni", 99999);
  add("妮", "ni", 9999);
  add("的", "de", 999999);
  add("得", "de", 99999);
  add("好", "hao", 99999);
  add("大", "da", 99999);
  const ContextCase cases[] = {
      {{}, {}, "nide", "你的"},
      {{{"妮", "的", 2.0f}}, {}, "nide", "妮的"},
      {{{"妮", "的", 0.1f}}, {}, "nide", "你的"},
      {{{"妮", "得", 5.0f}}, {}, "nide", "妮得"},
      {{{"妮", "的", 2.0f}}, {}, "nidehao", "妮的好"},
      {{{"的", "妮", 9.0f}}, {}, "nide", "你的"},  // the order of the words counts
      {{}, {}, "haonide", "好你的"},
      {{}, {{"好", "你", "得", 9.0f}}, "haonide", "好你得"},
      {{}, {{"好", "妮", "的", 9.0f}}, "haonide", "好妮的"},
      {{}, {{"好", "你", "得", 9.0f}}, "danide", "大你的"},  // another first word
      {{}, {{"好", "你", "得", 9.0f}}, "nidehao", "你的好"},
  };
  expectBestWithContext(cases);
  d.wordPairs.clear();
  float plain = decode("nide").front().score;
  d.wordPairs.add("你", "的", 1.5f);
  EXPECT_NEAR(decode("nide").front().score, plain + kWordPairWeight * 1.5f, 1e-4);
  d.wordPairs.clear();
  plain = decode("haonide").front().score;
  d.wordPairs.addTriple("好", "你", "的", 0.5f);
  d.wordPairs.add("你", "的", 0.2f);
  EXPECT_NEAR(decode("haonide").front().score,
              plain + kTripleWeight * 0.5f + kWordPairWeight * 0.2f, 1e-4);
}

// Ten readings each of ni and de give 100 paths onto the end of nide for the beam's 64 places:
// the weakest path, last but for its word pair or triple, must still be asked for them.
TEST_F(SentenceTest, PairsAndTriplesLiftPathsFromBelowAFullBeam) {
  const std::string ni = "你尼泥逆拟腻匿倪霓妮";
  const std::string de = "的地德底嘚锝脦徳悳得";
  for (size_t i = 0; i < 10; ++i) {
    add(ni.substr(3 * i, 3), "ni", static_cast<uint32_t>(100000 - 9000 * i));
    add(de.substr(3 * i, 3), "de", static_cast<uint32_t>(100000 - 9000 * i));
  }
  add("好", "hao", 99999);
  const ContextCase cases[] = {
      {{}, {}, "nide", "你的"},
      {{{"妮", "得", 5.0f}}, {}, "nide", "妮得"},
      {{}, {}, "haonide", "好你的"},
      {{}, {{"好", "妮", "得", 5.0f}}, "haonide", "好妮得"},
  };
  expectBestWithContext(cases);
}

// The first character of a sentence adds its lift for beginning a clause, the last its lift
// for ending one; characters inside the sentence add nothing of either. A clause frame lifts
// the last character after the first (当 ... 时), for a sentence of two or more words only:
// within one word the word's own score says it.
TEST_F(SentenceTest, ClauseBoundariesAndFramesChangeTheChosenSentence) {
  add("打", "da", 99999);
  add("大", "da", 9999);
  add("是", "shi", 99999);
  add("时", "shi", 9999);
  add("你", "ni", 99999);
  using Frame = std::tuple<const char*, const char*, float>;
  struct Case {
    std::vector<std::tuple<const char*, ClauseSide, float>> lifts;
    std::vector<Frame> frames;
    const char* input;
    const char* best;
  };
  const Case cases[] = {
      {{}, {}, "dashi", "打是"},
      {{{"大", ClauseSide::Start, 3.0f}}, {}, "dashi", "大是"},
      {{{"打", ClauseSide::Start, -3.0f}}, {}, "dashi", "大是"},
      {{{"时", ClauseSide::End, 3.0f / kClauseEndWeight}}, {}, "dashi", "打时"},
      {{{"大", ClauseSide::End, 9.0f}, {"时", ClauseSide::Start, 9.0f}}, {}, "dashi", "打是"},
      {{{"大", ClauseSide::Start, 3.0f}}, {}, "nidashi", "你打是"},  // not at the start
      {{{"时", ClauseSide::End, 9.0f}}, {}, "shini", "是你"},        // not at the end
      {{}, {}, "danishi", "打你是"},
      {{}, {{"大", "时", 9.0f}}, "danishi", "大你时"},
      {{}, {{"大", "时", 9.0f}}, "nidashi", "你打是"},  // 大 does not begin it
      {{}, {{"时", "大", 9.0f}}, "danishi", "打你是"},  // the order counts
  };
  for (const Case& c : cases) {
    d.wordPairs.clear();
    for (auto [ch, side, lift] : c.lifts) d.wordPairs.addBoundary(ch, side, lift);
    for (auto [first, last, lift] : c.frames) d.wordPairs.addFrame(first, last, lift);
    std::vector<Candidate> out = decode(c.input);
    ASSERT_FALSE(out.empty()) << c.input;
    EXPECT_EQ(out.front().word, c.best) << c.input << " " << c.lifts.size() << c.frames.size();
  }
  d.wordPairs.clear();
  float plain = decode("dashi").front().score;
  float framed = decode("danishi").front().score;
  d.wordPairs.addBoundary("打", ClauseSide::Start, 0.5f);
  d.wordPairs.addBoundary("是", ClauseSide::End, 0.5f);
  EXPECT_NEAR(decode("dashi").front().score,
              plain + 0.5f * kClauseStartWeight + 0.5f * kClauseEndWeight, 1e-4);
  d.wordPairs.clear();
  d.wordPairs.addFrame("打", "是", 0.5f);
  EXPECT_NEAR(decode("danishi").front().score, framed + 0.5f * kClauseFrameWeight, 1e-4);
  add("大使", "da shi", 9999999);
  d.wordPairs.clear();
  float oneWord = decode("dashi").front().score;
  d.wordPairs.addFrame("大", "使", 9.0f);
  EXPECT_EQ(decode("dashi").front().word, "大使");
  EXPECT_NEAR(decode("dashi").front().score, oneWord, 1e-4);
}

// Once the model's word probabilities are loaded, a word scores log10 of its reading's
// probability (a word the model does not know an estimate from its frequency) and a path the
// sum of its words plus the pairs' lifts: the model's ranking decides, not the frequency.
TEST_F(SentenceTest, ModelProbabilitiesScoreTheSentence) {
  add("你", "ni", 99999);
  add("妮", "ni", 9999);
  add("的", "de", 999999);
  add("得", "de", 99999);
  add("你的", "ni de", 9);
  auto unknownChar = [](float freq) {
    return kUnknownCharBase + kUnknownCharSlope * std::log10(freq + 1.0f);
  };
  struct Case {
    std::vector<std::tuple<const char*, const char*, float>> probs;
    std::vector<std::tuple<const char*, const char*, float>> pairs;
    const char* best;
    float logProb;  // of the best path's words
    float lift;     // of its seam
    float extraSyllables = 0;
  };
  const Case cases[] = {
      {{{"你", "ni", -3.0f}, {"的", "de", -1.5f}}, {}, "你的", -4.5f, 0},
      // The frequency order (你 before 妮) does not matter, the model's does.
      {{{"你", "ni", -3.0f}, {"妮", "ni", -2.0f}, {"的", "de", -1.5f}}, {}, "妮的", -3.5f, 0},
      // The model knows the two-character word: one likely word beats two.
      {{{"你", "ni", -3.0f}, {"的", "de", -1.5f}, {"你的", "ni de", -3.5f}},
       {},
       "你的",
       -3.5f,
       0,
       1},
      // 的 unknown: estimated from its frequency, below 得's listed probability.
      {{{"你", "ni", -3.0f}, {"得", "de", -1.0f}}, {}, "你得", -4.0f, 0},
      {{{"你", "ni", -3.0f}}, {}, "你的", -3.0f + unknownChar(999999), 0},
      // A pair's lift adds to the words' probabilities.
      {{{"你", "ni", -3.0f}, {"的", "de", -1.5f}, {"得", "de", -1.2f}},
       {{"你", "的", 0.5f}},
       "你的",
       -4.5f,
       0.5f},
  };
  for (const Case& c : cases) {
    d.wordPairs.clear();
    d.wordPairs.addWord("你的", "ni de", -9.0f);  // unlikely, unless a case says otherwise
    for (auto [w, py, p] : c.probs) d.wordPairs.addWord(w, py, p);
    for (auto [a, b, w] : c.pairs) d.wordPairs.add(a, b, w);
    std::vector<Candidate> out = decode("nide");
    ASSERT_FALSE(out.empty()) << c.best;
    EXPECT_EQ(out.front().word, c.best);
    float score = c.logProb + kModelPerSyllable * c.extraSyllables + kModelPairWeight * c.lift;
    EXPECT_NEAR(out.front().score, score, 1e-3) << c.best;
  }
}

// Under a word trigram model every seam adds how much likelier the word is after its history
// than on its own: a listed bigram or trigram lifts it, a history's negative back-off weight
// costs it, so a common word may lose to a rarer one that follows its neighbour.
TEST_F(SentenceTest, LanguageModelScoresEverySeam) {
  add("你", "ni", 99999);
  add("妮", "ni", 9999);
  add("的", "de", 999999);
  add("好", "hao", 99999);
  add("大", "da", 99999);
  float plain = decode("nide").front().score;
  ASSERT_EQ(decode("nide").front().word, "你的");
  test::ModelBuilder m;
  m.unigram("你", -2.0f, -1.0f);
  m.unigram("妮", -2.5f, 0.25f);
  m.unigram("的", -1.0f, -0.5f);
  m.unigram("好", -2.0f, -0.75f);
  m.unigram("大", -2.0f, 0.0f);
  m.bigram("妮", "的", -0.5f, -0.25f);
  m.bigram("好", "妮", -2.0f, 0.5f);
  m.trigram("好", "妮", "的", -0.25f);
  std::string why;
  ASSERT_TRUE(d.languageModel.loadBytes(m.bytes(), why)) << why;
  struct Case {
    const char* input;
    const char* best;
  } cases[] = {
      {"nide", "妮的"},       // P(的 | 妮) listed; 你 costs its back-off
      {"haonide", "好妮的"},  // the trigram on top of the bigram 好 妮
      {"danide", "大妮的"},   // no trigram after 大: still the bigram 妮 的
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.input).front().word, c.best) << c.input;
  // The first word has no history: only the seam onto 的 adds, 0.5 over its own -1.0.
  std::vector<Candidate> out = decode("nide", 8);
  ASSERT_GE(out.size(), 2u);
  auto scoreOf = [&](const char* word) {
    auto it =
        std::find_if(out.begin(), out.end(), [&](const Candidate& x) { return x.word == word; });
    return it == out.end() ? NAN : it->score;
  };
  d.languageModel.clear();
  std::vector<Candidate> without = decode("nide", 8);
  auto plainOf = [&](const char* word) {
    auto it = std::find_if(without.begin(), without.end(),
                           [&](const Candidate& x) { return x.word == word; });
    return it == without.end() ? NAN : it->score;
  };
  EXPECT_FLOAT_EQ(plainOf("你的"), plain);
  EXPECT_NEAR(scoreOf("妮的"), plainOf("妮的") + kLmLiftWeight * 0.5f, 1e-4);
  EXPECT_NEAR(scoreOf("你的"), plainOf("你的") + kLmLiftWeight * -1.0f, 1e-4);
}

// Ten readings each of ni and de give 100 paths onto the end of nide for the model's beam of
// 32 places, and the model's back-off weights make the seams after the likelier readings cost: the
// best path, the weakest but for its bigram, must still be found however far the others fall.
TEST_F(SentenceTest, LanguageModelCostsDoNotLosePathsOfAFullBeam) {
  const std::string ni = "你尼泥逆拟腻匿倪霓妮";
  const std::string de = "的地德底嘚锝脦徳悳得";
  test::ModelBuilder m;
  for (size_t i = 0; i < 10; ++i) {
    add(ni.substr(3 * i, 3), "ni", static_cast<uint32_t>(100000 - 9000 * i));
    add(de.substr(3 * i, 3), "de", static_cast<uint32_t>(100000 - 9000 * i));
    m.unigram(ni.substr(3 * i, 3), -3.0f, i == 9 ? 0.0f : -4.0f);
    m.unigram(de.substr(3 * i, 3), -3.0f);
  }
  m.bigram("妮", "得", -2.5f);
  std::string why;
  ASSERT_TRUE(d.languageModel.loadBytes(m.bytes(), why)) << why;
  EXPECT_EQ(decode("nide").front().word, "妮得");
  SentenceDecoder fresh;
  std::vector<Candidate> a, b;
  d.decodeSentence("nide", kFoldAll, decoder, a, 8);
  d.decodeSentence("nide", kFoldAll, fresh, b, 8);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].word, b[i].word);
}

// A word the model does not know (大家) is read at its seams as its split into words it does
// (大 家): the word after it follows 家, and a history costs it what it costs 大 but never
// lifts it.
TEST_F(SentenceTest, LanguageModelReadsUnknownWordsByTheirSplit) {
  add("你", "ni", 1000);
  add("大", "da", 100);
  add("家", "jia", 100);
  add("大家", "da jia", 5000);
  add("号", "hao", 9000);
  add("好", "hao", 1000);
  auto scoreOf = [&](const char* input, const char* word) {
    for (const Candidate& c : decode(input, 8))
      if (c.word == word) return c.score;
    return NAN;
  };
  auto load = [&](float niBackoff, bool niDa) {
    test::ModelBuilder m;
    for (const char* w : {"大", "家", "好", "号"}) m.unigram(w, -3.0f);
    m.unigram("你", -3.0f, niBackoff);
    m.bigram("家", "好", -1.0f);
    if (niDa) m.bigram("你", "大", -0.5f);
    std::string why;
    ASSERT_TRUE(d.languageModel.loadBytes(m.bytes(), why)) << why;
  };
  load(0.0f, false);
  EXPECT_EQ(decode("dajiahao").front().word, "大家好");  // 号 by frequency alone
  float plain = scoreOf("nidajia", "你大家");
  load(0.0f, true);
  EXPECT_FLOAT_EQ(scoreOf("nidajia", "你大家"), plain);
  load(-1.0f, false);
  EXPECT_NEAR(scoreOf("nidajia", "你大家"), plain - kLmLiftWeight * 1.0f, 1e-4);
}

// A longer word found once more syllables are typed can push a one-syllable word out of a
// start's edge list; the paths through the pushed-out word must then go too.
TEST_F(SentenceTest, KeptLatticeDropsPathsOfEdgesCutLater) {
  const std::string shi =
      "一万与丕东丣个丱丸丿乆乍乔乛乢乩买乷乾亅二亓亚亡亨亯亶亽仄介仒仙仠仧仮仵仼伃伊休优伟伦伭伴伻"
      "佂佉佐佗佞佥佬佳佺侁侈侏侖";  // 59 characters read shi
  for (size_t i = 0; i < shi.size(); i += 3) add(shi.substr(i, 3), "shi", 100);
  add("式", "shi", 99);  // the weakest: the 61st edge of position 0 once 世界 joins
  add("界", "jie", 100);
  d.pairFreqs = {{"界L式jie", 4000000000u}};
  std::vector<Candidate> out = decode("shijie");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].word, "式界");  // while nothing pushes it out
  add("世界", "shi jie", 100000);
  for (const char* input : {"shi", "shiji", "shijie"})
    d.decodeSentence(input, kFoldAll, decoder, out, 8);
  ASSERT_FALSE(out.empty());
  for (const Candidate& c : out) EXPECT_NE(c.word, "式界");
}

}  // namespace
}  // namespace kavri
