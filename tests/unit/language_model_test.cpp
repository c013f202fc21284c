// The mapped word trigram model: back-off on a tiny hand-made model whose every score can be
// worked out by hand, the loader's refusals, and the shipped model against the scores libime
// gives for the same word sequences (as the generator's check recorded them).
#include "core/lm/language_model.h"

#include <gtest/gtest.h>

#include "lm_fixture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace kavri {
namespace {

using State = LanguageModel::State;
using test::ModelBuilder;

// A model of five words, with values that add up exactly in binary.
std::string tinyModel() {
  ModelBuilder m;
  m.unigram("<unk>", -4.0f);
  m.unigram("<s>", -8.0f, -0.5f);
  m.unigram("</s>", -1.0f);
  m.unigram("我", -1.5f, -0.25f);
  m.unigram("们", -2.0f, -0.75f);
  m.unigram("好", -2.5f, -0.125f);
  m.bigram("<s>", "我", -0.5f, -0.0625f);
  m.bigram("我", "们", -0.25f, -1.0f);
  m.bigram("们", "好", -1.25f);
  m.trigram("<s>", "我", "们", -0.125f);
  return m.bytes();
}

float sequence(const LanguageModel& lm, State state, const std::vector<std::string>& words) {
  float sum = 0;
  for (const auto& w : words) {
    State next;
    sum += lm.score(state, lm.id(w), next);
    state = next;
  }
  return sum;
}

TEST(LanguageModel, BacksOffAsWorkedOutByHand) {
  LanguageModel lm;
  std::string why;
  ASSERT_TRUE(lm.loadBytes(tinyModel(), why)) << why;
  EXPECT_TRUE(lm.verifyChecksum());
  EXPECT_EQ(lm.wordCount(), 6u);
  struct Case {
    bool fromBegin;
    std::vector<std::string> words;
    float expected;
  } cases[] = {
      {false, {"我"}, -1.5f},
      {true, {"我"}, -0.5f},                               // bigram <s> 我
      {true, {"我", "们"}, -0.5f - 0.125f},                // then the trigram <s> 我 们
      {false, {"我", "们"}, -1.5f - 0.25f},                // bigram 我 们
      {false, {"我", "们", "好"}, -1.75f - 1.0f - 1.25f},  // b(我 们) + P(好 | 们)
      {false, {"好", "我"}, -2.5f - 0.125f - 1.5f},        // b(好) + P(我)
      {false, {"们", "我"}, -2.0f - 0.75f - 1.5f},
      {true, {"好"}, -0.5f - 2.5f},                          // b(<s>) + P(好)
      {true, {"我", "好"}, -0.5f - 0.0625f - 0.25f - 2.5f},  // b(<s> 我) + b(我) + P(好)
      {false, {"不在"}, -4.0f},                              // unknown: the <unk> token
      {false, {"我", "不在"}, -1.5f - 0.25f - 4.0f},
  };
  for (const auto& c : cases) {
    State start = c.fromBegin ? lm.beginState() : lm.nullState();
    EXPECT_FLOAT_EQ(sequence(lm, start, c.words), c.expected)
        << c.words.size() << " words from " << (c.fromBegin ? "<s>" : "nothing");
  }
}

TEST(LanguageModel, LooksUpWordsAndFollowers) {
  LanguageModel lm;
  std::string why;
  ASSERT_TRUE(lm.loadBytes(tinyModel(), why)) << why;
  for (const char* w : {"<s>", "</s>", "我", "们", "好"}) {
    LanguageModel::WordId id = lm.id(w);
    EXPECT_NE(id, LanguageModel::kUnknown) << w;
    EXPECT_EQ(lm.text(id), w);
  }
  EXPECT_EQ(lm.id(""), LanguageModel::kUnknown);
  EXPECT_EQ(lm.id("我们"), LanguageModel::kUnknown);
  ASSERT_EQ(lm.followerCount(lm.id("我")), 1u);
  EXPECT_EQ(lm.follower(lm.id("我"), 0), lm.id("们"));
  EXPECT_EQ(lm.followerCount(lm.id("好")), 0u);
}

// A bigram keeps 16 bits of its word's id; the rest comes from the part of the history's
// range it lies in, so that followers must be found in each of the three parts. A trigram
// names its word by its place among the followers of the word before.
TEST(LanguageModel, FindsFollowersInEveryPartOfTheIds) {
  ModelBuilder m;
  auto name = [](int i) {
    std::string n = std::to_string(i);
    return "w" + std::string(6 - n.size(), '0') + n;  // byte order is number order: id i + 1
  };
  for (int i = 0; i < 140000; ++i) m.unigram(name(i), -5.0f, -0.5f);
  const std::pair<int, float> followers[] = {{5, -0.5f}, {70000, -0.75f}, {140000 - 1, -1.25f}};
  for (auto [i, p] : followers) m.bigram(name(0), name(i), p);
  m.bigram(name(70000), name(5), -2.0f);
  m.bigram(name(70000), name(1), -3.0f);
  m.trigram(name(0), name(70000), name(5), -0.25f);  // its word second of the followers
  LanguageModel lm;
  std::string why;
  ASSERT_TRUE(lm.loadBytes(m.bytes(), why)) << why;
  State first;
  lm.score(lm.nullState(), lm.id(name(0)), first);
  ASSERT_EQ(lm.followerCount(lm.id(name(0))), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    auto [i, p] = followers[k];
    LanguageModel::WordId id = lm.id(name(i));
    EXPECT_EQ(lm.follower(lm.id(name(0)), k), id) << i;
    State out;
    EXPECT_EQ(lm.score(first, id, out), p) << i;
    // Back off: a neighbour, and a word of another part with the same low 16 bits.
    EXPECT_EQ(lm.score(first, lm.id(name(i == 5 ? 6 : i - 1)), out), -5.5f) << i;
    LanguageModel::WordId twin = id >= (1u << 16) ? id - (1u << 16) : id + (1u << 16);
    EXPECT_EQ(lm.score(first, twin, out), -5.5f) << i;
  }
  State later, out;
  lm.score(lm.nullState(), lm.id(name(70000)), later);
  EXPECT_EQ(lm.score(later, lm.id(name(5)), out), -2.0f);
  lm.score(first, lm.id(name(70000)), later);
  EXPECT_EQ(lm.score(later, lm.id(name(5)), out), -0.25f);
  EXPECT_EQ(lm.score(later, lm.id(name(1)), out), -3.0f);
}

// A cache keyed on a state's last word and context must not mix states that score apart,
// and should meet the same state again after a bigram that backs off by nothing.
TEST(LanguageModel, StatesHoldOnlyWhatLaterScoresRead) {
  LanguageModel lm;
  std::string why;
  ASSERT_TRUE(lm.loadBytes(tinyModel(), why)) << why;
  auto after = [&](State state, const std::vector<std::string>& words) {
    for (const auto& w : words) {
      State next;
      lm.score(state, lm.id(w), next);
      state = next;
    }
    return state;
  };
  EXPECT_EQ(lm.contextCount(), 2u);  // <s> 我 (a trigram), 我 们 (a back-off weight)
  EXPECT_EQ(after(lm.nullState(), {"们", "好"}), after(lm.nullState(), {"好"}));
  EXPECT_NE(after(lm.nullState(), {"我", "们"}), after(lm.nullState(), {"们"}));
  EXPECT_NE(after(lm.beginState(), {"我"}), after(lm.nullState(), {"我"}));
  EXPECT_NE(after(lm.beginState(), {"我"}).bigram, after(lm.nullState(), {"我", "们"}).bigram);
}

TEST(LanguageModel, RefusesDamagedFiles) {
  std::string good = tinyModel();
  auto corrupt = [&](size_t at, char value) {
    std::string bad = good;
    bad[at] = value;
    return bad;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"bad magic", corrupt(0, 'X')},
      {"older version", corrupt(8, 3)},
      {"newer version", corrupt(8, 5)},
      {"more contexts than bigrams", corrupt(56, 9)},
      {"truncated", good.substr(0, good.size() - 8)},
      {"longer than its counts", good + std::string(8, '\0')},
      {"word count off", corrupt(12, 7)},
  };
  for (const auto& [what, bytes] : cases) {
    LanguageModel lm;
    std::string why;
    EXPECT_FALSE(lm.loadBytes(bytes, why)) << what;
    EXPECT_FALSE(why.empty()) << what;
    EXPECT_TRUE(lm.empty()) << what;
    State out;
    EXPECT_EQ(lm.score(lm.nullState(), 1, out), 0.0f) << what;
  }
  // A flipped byte in the arrays keeps the file loadable but fails the checksum.
  LanguageModel lm;
  std::string why;
  ASSERT_TRUE(lm.loadBytes(corrupt(64 + 3 * 1024 + 1, 0x55), why)) << why;
  EXPECT_FALSE(lm.verifyChecksum());
}

// The load checks only the header and the sections' ends; whatever the arrays hold, reading
// them must stay inside the file (the sanitizer build catches a read outside).
TEST(LanguageModel, DamagedArraysAreReadInBounds) {
  const std::string good = tinyModel();
  for (size_t at = 64 + 3 * 1024; at < good.size(); ++at) {
    for (char value : {'\xFF', '\x7F'}) {
      std::string bad = good;
      bad[at] = value;
      LanguageModel lm;
      std::string why;
      if (!lm.loadBytes(bad, why)) continue;
      for (const char* w : {"<s>", "我", "们", "好", "不在"}) {
        LanguageModel::WordId id = lm.id(w);
        (void)lm.text(id);
        for (uint32_t k = 0; k <= lm.followerCount(id) && k < 64; ++k) (void)lm.follower(id, k);
      }
      for (State start : {lm.nullState(), lm.beginState()})
        for (uint32_t a = 0; a <= lm.wordCount(); ++a)
          for (uint32_t b = 0; b <= lm.wordCount(); ++b) {
            State s1, s2;
            lm.score(start, a, s1);
            for (uint32_t c = 0; c <= lm.wordCount(); ++c) lm.score(s1, b, s2), lm.score(s2, c, s1);
          }
    }
  }
}

TEST(LanguageModel, ShippedModelScoresAsLibimeDoes) {
  LanguageModel lm;
  std::string why;
  ASSERT_TRUE(lm.load(std::string(KAVRI_DATA_DIR) + "/lm.bin", why)) << why;
  EXPECT_TRUE(lm.verifyChecksum());
  EXPECT_GT(lm.wordCount(), 100000u);
  // libime's wordsScore from its begin state, unknown-word penalty off (tools/datagen/lm_check).
  const std::pair<std::vector<std::string>, float> cases[] = {
      {{"你好", "世界"}, -9.9278f},
      {{"你", "知道", "他", "是", "谁", "吗"}, -12.1036f},
      {{"他", "在", "和", "谁", "打电话"}, -16.6740f},
      {{"他们", "在", "河边", "钓鱼"}, -14.8481f},
      {{"记着", "他", "的", "话"}, -13.0212f},
      {{"这个词不在模型里"}, -6.2638f},
  };
  for (const auto& [words, expected] : cases)
    EXPECT_NEAR(sequence(lm, lm.beginState(), words), expected, 1e-3f) << words.front();
  // A common word before a rarer one tells homophones apart: 还 活着, not 还 或者.
  auto after = [&](const char* a, const char* b) {
    State s1, s2;
    lm.score(lm.nullState(), lm.id(a), s1);
    return lm.score(s1, lm.id(b), s2);
  };
  EXPECT_GT(after("还", "活着") - lm.unigram(lm.id("活着")),
            after("还", "或者") - lm.unigram(lm.id("或者")));
  EXPECT_GT(after("它", "的"), lm.unigram(lm.id("的")));
  EXPECT_GT(after("回到", "了"), lm.unigram(lm.id("了")));
}

}  // namespace
}  // namespace kavri
