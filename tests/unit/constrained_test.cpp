// Constrained decoding: single-character alternatives for one syllable of a fixed sentence,
// ranked by weight and neighbour pairs, with the character in place always first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/dict.h"
#include "core_test_util.h"

namespace kavri {
namespace {

class ConstrainedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::loadFixtureSyllables(d);
    add("中", "zhong", 5000);
    add("钟", "zhong", 3000);
    add("终", "zhong", 2000);
    add("中国", "zhong guo", 9000);
    add("国", "guo", 4000);
    add("人", "ren", 4000);
  }

  void add(const std::string& word, const std::string& pinyin, uint32_t freq, bool user = false) {
    if (user) {
      auto& items = d.userItems;
      items.push_back({Dictionary::keyOf(pinyin), {word, pinyin, freq, kTypeLearned, 0, 0}});
      std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : a.entry.freq > b.entry.freq;
      });
    } else {
      d.systemItems.add(word, pinyin, freq);
    }
    d.buildSylFreq();
  }

  // Alternatives for the character at pos of sentence (three-byte characters only).
  std::vector<Candidate> alternatives(const std::string& input, const std::string& sentence,
                                      size_t pos, size_t limit = 30) const {
    std::vector<Candidate> out{Candidate{}};
    d.decodeWithConstraint(input, kFoldAll, sentence.substr(0, 3 * pos),
                           sentence.substr(std::min(sentence.size(), 3 * pos + 3)), pos, pos + 1,
                           out, limit, sentence, 3 * pos);
    return out;
  }

  static std::vector<std::string> words(const std::vector<Candidate>& list) {
    std::vector<std::string> w;
    for (const Candidate& c : list) w.push_back(c.word);
    return w;
  }

  float matchScore(const std::string& word) const {
    std::vector<Candidate> m;
    d.matchExactKey(Dictionary::keyOf("zhong"), m, true);
    for (const Candidate& c : m)
      if (c.word == word) return c.score;
    return NAN;
  }

  Dictionary d;
};

TEST_F(ConstrainedTest, CharacterInPlaceFirstThenWeight) {
  std::vector<Candidate> out = alternatives("zhongguoren", "钟国人", 0);
  EXPECT_EQ(words(out), (std::vector<std::string>{"钟国人", "中国人", "终国人"}));
  for (const Candidate& c : out) {
    EXPECT_EQ(c.pinyin, "zhongguoren");
    EXPECT_TRUE(c.sylEnds.empty());
  }
  EXPECT_NEAR(out[0].score, matchScore("钟") + 1000, 1e-3);

  // A character that is not a reading of the syllable gets no bonus.
  out = alternatives("zhongguoren", "众国人", 0);
  EXPECT_EQ(words(out), (std::vector<std::string>{"中国人", "钟国人", "终国人"}));
  EXPECT_NEAR(out[0].score, matchScore("中"), 1e-3);
}

TEST_F(ConstrainedTest, NeighbourPairsAddContextBonus) {
  d.bigram = {{"终国", 999990}, {"人终", 990}};
  // Right text of one character: its pair weighs twice; no left context at position 0.
  std::vector<Candidate> out = alternatives("zhongguo", "众国", 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].word, "终国");
  EXPECT_NEAR(out[0].score, matchScore("终") + 1.3f * 2 * 6.0f, 1e-3);

  // In the middle: left pair 人终 (twice, one-character left), right pair 终国 (twice).
  out = alternatives("renzhongguo", "人众国", 1);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].word, "人终国");
  EXPECT_NEAR(out[0].score, matchScore("终") + 1.3f * (2 * 3.0f + 2 * 6.0f), 1e-3);
}

TEST_F(ConstrainedTest, OnlySingleCharactersOnceEachWithinLimit) {
  add("中", "zhong", 1, true);  // the same character again from the user's words
  std::vector<Candidate> out = alternatives("zhongguo", "众国", 0);
  std::vector<std::string> w = words(out);
  EXPECT_EQ(std::count(w.begin(), w.end(), "中国"), 1);
  EXPECT_EQ(out.size(), 3u);  // 中国 as a word is never offered for one syllable
  EXPECT_EQ(alternatives("zhongguo", "众国", 0, 2).size(), 2u);
}

TEST_F(ConstrainedTest, NothingOutsideTheSegmentation) {
  EXPECT_TRUE(alternatives("zhongguo", "中国人", 2).empty());  // only two syllables
  EXPECT_TRUE(alternatives("", "中", 0).empty());
  std::vector<Candidate> out{Candidate{}};
  d.decodeWithConstraint("zhongguo", kFoldAll, "", "国", 1, 1, out, 30, "中国", 0);
  EXPECT_TRUE(out.empty());
  // A cursor offset past the text: no character in place, plain ranking.
  d.decodeWithConstraint("zhongguo", kFoldAll, "", "国", 0, 1, out, 30, "中国", 99);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].word, "中国");
  EXPECT_LT(out[0].score, 1000);
}

}  // namespace
}  // namespace kavri
