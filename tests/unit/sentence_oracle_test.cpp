// The sentence decoder against the exhaustive search (sentence_oracle.h) on a small dictionary
// under each way of scoring: frequencies alone, word pairs with triples and clause lifts, the
// word-probability table, and the word trigram model; with the user's words and fuzzy switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dict.h"
#include "core/dict_weights.h"
#include "core_test_util.h"
#include "lm_fixture.h"
#include "sentence_oracle.h"

namespace kavri {
namespace {

class SentenceOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::loadFixtureSyllables(d);
    const struct {
      const char* word;
      const char* pinyin;
      uint32_t freq;
    } words[] = {{"中国", "zhong guo", 5000}, {"中", "zhong", 900},
                 {"国", "guo", 800},          {"人", "ren", 700},
                 {"民", "min", 300},          {"人民", "ren min", 4000},
                 {"西", "xi", 500},           {"安", "an", 500},
                 {"先", "xian", 800},         {"西安", "xi an", 600},
                 {"是", "shi", 9000},         {"时", "shi", 7000},
                 {"张", "zhang", 400},        {"三", "san", 400},
                 {"好", "hao", 600},          {"你好", "ni hao", 2000},
                 {"宗", "zong", 300},         {"的", "de", 9000},
                 {"得", "de", 3000},          {"你", "ni", 5000},
                 {"妮", "ni", 400},           {"权杖", "quan zhang", 1},
                 {"全站", "quan zhan", 1},    {"啊", "a", 50},
                 {"大", "da", 4000},          {"家", "jia", 3000},
                 {"大家", "da jia", 2500},    {"中国人", "zhong guo ren", 800}};
    for (const auto& w : words) d.systemItems.add(w.word, w.pinyin, w.freq);
    d.pairFreqs = {{"国L中guo", 100}, {"民L人min", 5000}, {"安L西an", 300}, {"三L张san", 900}};
    addUser({"张三", "zhang san", 1, kTypeName, 0, 0});
    addUser({"西安", "xi an", 2, kTypeLearned, 0, 0});
    addUser({"好", "hao", 4, kTypeLearned, 10, 0});
    d.buildSylFreq();
  }

  void addUser(const Entry& e) {
    d.userItems.push_back({Dictionary::keyOf(e.pinyin), e});
    std::sort(d.userItems.begin(), d.userItems.end(), itemLess);
    d.rebuildInitialIndex();
  }

  void addContext() {
    d.wordPairs.add("中国", "人民", 1.5f);
    d.wordPairs.add("人民", "好", 0.8f);
    d.wordPairs.add("的", "人民", 2.0f);
    d.wordPairs.add("张", "三", 3.0f);
    d.wordPairs.addTriple("中国", "人民", "好", 1.2f);
    d.wordPairs.addTriple("是", "的", "人", 0.6f);
    d.wordPairs.addBoundary("中", ClauseSide::Start, 0.5f);
    d.wordPairs.addBoundary("的", ClauseSide::End, -0.7f);
    d.wordPairs.addBoundary("时", ClauseSide::End, 0.9f);
    d.wordPairs.addFrame("大", "时", 0.8f);
  }

  void addProbabilities() {
    d.wordPairs.addWord("中国", "zhong guo", -3.1f);
    d.wordPairs.addWord("中", "zhong", -3.5f);
    d.wordPairs.addWord("人民", "ren min", -3.3f);
    d.wordPairs.addWord("的", "de", -1.4f);
    d.wordPairs.addWord("是", "shi", -1.9f);
    d.wordPairs.addWord("西安", "xi an", -4.4f);
  }

  // A trigram model with back-off weights of both signs, so that seams both lift and cost.
  void loadModel() {
    test::ModelBuilder m;
    m.unigram("<unk>", -5.0f);
    m.unigram("中国", -3.0f, -0.4f);
    m.unigram("中", -3.4f, 0.3f);
    m.unigram("人民", -3.2f, -0.6f);
    m.unigram("人", -2.9f, -0.2f);
    m.unigram("好", -2.8f, 0.1f);
    m.unigram("的", -1.3f, -0.9f);
    m.unigram("是", -1.8f, -0.3f);
    m.unigram("时", -2.2f, 0.2f);
    m.unigram("大家", -3.1f, -0.2f);
    m.unigram("你好", -3.9f, -0.5f);
    m.bigram("中国", "人民", -1.1f, -0.7f);
    m.bigram("人民", "好", -1.9f, 0.2f);
    m.bigram("是", "的", -0.6f, -1.2f);
    m.bigram("大家", "好", -0.9f);
    m.bigram("你好", "时", -2.5f);
    m.trigram("中国", "人民", "好", -0.5f);
    m.trigram("是", "的", "人", -0.8f);
    std::string why;
    ASSERT_TRUE(d.languageModel.loadBytes(m.bytes(), why)) << why;
  }

  // Each input decoded with a kept and a fresh decoder agrees with the oracle, which must have
  // searched it with the decoder's limits never binding.
  void expectOracle(const FuzzyOptions& fuzzy = kFoldAll) {
    const char* inputs[] = {"zhongguorenminhao", "zhongguoren", "xian", "xi'an", "zhangsan",
                            "nihaoshi", "dajiahao", "shideren", "quanzhang", "dajiashi", "zongguo",
                            "nide",
                            // 西安 learned: only where the apostrophe stands, kept or not
                            "xiandajia", "xi'andajia", "xiandajia", "dajiaxi'an"};
    for (const char* input : inputs) {
      test::OracleResult r = test::exhaustiveDecode(d, input, fuzzy);
      EXPECT_TRUE(r.searched && r.wide) << input;
      std::vector<Candidate> kept;
      d.decodeSentence(input, fuzzy, decoder, kept, 8);
      EXPECT_EQ(test::disagreement(d, input, fuzzy, kept), "") << input;
      std::vector<Candidate> fresh;
      d.decodeSentence(input, fuzzy, fresh, 8);
      EXPECT_EQ(test::disagreement(d, input, fuzzy, fresh), "") << input;
    }
  }

  Dictionary d;
  SentenceDecoder decoder;
};

TEST_F(SentenceOracleTest, FrequenciesAlone) {
  expectOracle();
  FuzzyOptions strict;
  strict.flatRising = false;
  strict.nasal = false;
  expectOracle(strict);
}

TEST_F(SentenceOracleTest, WordPairsTriplesAndClauseLifts) {
  addContext();
  expectOracle();
}

TEST_F(SentenceOracleTest, WordProbabilities) {
  addContext();
  addProbabilities();
  expectOracle();
}

TEST_F(SentenceOracleTest, TrigramModel) {
  addContext();
  addProbabilities();
  loadModel();
  expectOracle();
}

// Past the beam (ten readings each of ni and de and hao give a thousand paths) the decoder's
// sentences must still each score as a path of theirs, none above the best; under the model's
// exact bounds the best itself is found here too.
TEST_F(SentenceOracleTest, PastTheBeamEverySentenceIsAPath) {
  const std::string ni = "尼泥逆拟腻匿倪霓旎伲";
  const std::string de = "地德底嘚锝脦徳悳淂棏";
  const std::string hao = "号浩耗郝皓昊毫豪嚎壕";
  test::ModelBuilder m;
  m.unigram("<unk>", -5.0f);
  for (size_t i = 0; i < 10; ++i) {
    for (const std::string* s : {&ni, &de, &hao}) {
      std::string ch = s->substr(3 * i, 3);
      const char* py = s == &ni ? "ni" : s == &de ? "de" : "hao";
      d.systemItems.add(ch, py, static_cast<uint32_t>(100000 - 9000 * i));
      m.unigram(ch, -3.0f, i % 3 == 0 ? -2.0f : 0.5f);
    }
  }
  m.bigram("旎", "淂", -1.0f);
  m.trigram("旎", "淂", "壕", -0.5f);
  d.buildSylFreq();
  std::string why;
  ASSERT_TRUE(d.languageModel.loadBytes(m.bytes(), why)) << why;
  test::OracleResult r = test::exhaustiveDecode(d, "nidehao", kFoldAll);
  ASSERT_TRUE(r.searched);
  EXPECT_FALSE(r.wide);
  std::vector<Candidate> out;
  d.decodeSentence("nidehao", kFoldAll, decoder, out, 8);
  EXPECT_EQ(test::disagreement(d, "nidehao", kFoldAll, out), "");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().score, r.bestScore);
  EXPECT_EQ(out.front().word, r.best);
}

}  // namespace
}  // namespace kavri
