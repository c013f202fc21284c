// The mapped word trigram model: back-off on a tiny hand-made model whose every score can be
// worked out by hand, the loader's refusals, and the shipped model against the scores libime
// gives for the same word sequences (as the generator's check recorded them).
#include "core/lm/language_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace kavri {
namespace {

using State = LanguageModel::State;

// Writes a model file in the format language_model.h describes, from listed n-grams.
class ModelBuilder {
 public:
  void unigram(const std::string& w, float prob, float backoff = 0.0f) {
    unigrams_[w] = {prob, backoff};
  }
  void bigram(const std::string& a, const std::string& b, float prob, float backoff = 0.0f) {
    bigrams_[{a, b}] = {prob, backoff};
  }
  void trigram(const std::string& a, const std::string& b, const std::string& c, float prob) {
    trigrams_[{a, b, c}] = prob;
  }

  std::string bytes() {
    std::vector<std::string> words = {"<unk>"};
    for (auto& [w, v] : unigrams_)
      if (w != "<unk>") words.push_back(w);  // a std::map keeps byte order
    auto id = [&](const std::string& w) {
      return uint32_t(std::find(words.begin(), words.end(), w) - words.begin());
    };
    std::vector<float> bp, bb, tp;
    auto code = [](std::vector<float>& t, float v) {
      auto it = std::find(t.begin(), t.end(), v);
      if (it == t.end()) t.push_back(v), it = t.end() - 1;
      return uint32_t(it - t.begin());
    };
    struct Bi {
      uint32_t a, b, prob, backoff;
    };
    std::vector<Bi> bis;
    for (auto& [k, v] : bigrams_)
      bis.push_back({id(k.first), id(k.second), code(bp, v.first), code(bb, v.second)});
    std::sort(bis.begin(), bis.end(),
              [](const Bi& x, const Bi& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
    struct Tri {
      uint32_t ctx, c, prob;
    };
    std::vector<Tri> tris;
    for (auto& [k, v] : trigrams_) {
      uint32_t a = id(std::get<0>(k)), b = id(std::get<1>(k));
      auto it =
          std::find_if(bis.begin(), bis.end(), [&](const Bi& x) { return x.a == a && x.b == b; });
      tris.push_back({uint32_t(it - bis.begin()), id(std::get<2>(k)), code(tp, v)});
    }
    std::sort(tris.begin(), tris.end(), [](const Tri& x, const Tri& y) {
      return std::tie(x.ctx, x.c) < std::tie(y.ctx, y.c);
    });
    std::string body;
    auto put = [&](auto v) { body.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto pad = [&] { body.resize((body.size() + 64 + 7) / 8 * 8 - 64, '\0'); };
    for (auto* t : {&bp, &bb, &tp}) {
      t->resize(256, 0.0f);
      for (float v : *t) put(v);
    }
    for (auto& w : words) {
      auto it = unigrams_.find(w);
      auto v = it == unigrams_.end() ? std::pair{-9.0f, 0.0f} : it->second;
      put(v.first);
      put(v.second);
    }
    for (size_t i = 0; i < words.size(); ++i) {  // bounds: not worked out for the fixture
      put(0.0f);
      put(-99.0f);
    }
    for (uint32_t w = 0, b = 0; w <= words.size(); ++w) {
      while (b < bis.size() && bis[b].a < w) ++b;
      put(b);
    }
    pad();
    for (auto& b : bis) put(b.b | b.prob << 24);
    for (uint32_t i = 0, t = 0; i <= bis.size(); ++i) {
      while (t < tris.size() && tris[t].ctx < i) ++t;
      put(t | (i < bis.size() ? bis[i].backoff : 0u) << 24);
    }
    for (auto& t : tris) put(t.c | t.prob << 24);
    std::string blob;
    for (auto& w : words) {
      put(uint32_t(blob.size()));
      blob += w;
    }
    put(uint32_t(blob.size()));
    uint32_t slots = 1;
    while (slots < words.size() * 3 / 2 + 1) slots <<= 1;
    std::vector<uint32_t> table(slots, 0);
    for (uint32_t i = 0; i < words.size(); ++i) {
      uint32_t at = uint32_t(fnv(words[i])) & (slots - 1);
      while (table[at]) at = (at + 1) & (slots - 1);
      table[at] = i + 1;
    }
    for (uint32_t v : table) put(v);
    body += blob;
    pad();
    std::string head("KVRLM\0\0\0", 8);
    auto hput = [&](auto v) { head.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (uint32_t v : {1u, uint32_t(words.size()), uint32_t(bis.size()), uint32_t(tris.size()),
                       slots, uint32_t(blob.size()), id("<s>"), id("</s>")})
      hput(v);
    hput(uint64_t(64 + body.size()));
    hput(fnv(body));
    head.resize(64, '\0');
    return head + body;
  }

 private:
  static uint64_t fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
  }
  std::map<std::string, std::pair<float, float>> unigrams_;
  std::map<std::pair<std::string, std::string>, std::pair<float, float>> bigrams_;
  std::map<std::tuple<std::string, std::string, std::string>, float> trigrams_;
};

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
      {"newer version", corrupt(8, 2)},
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
}

}  // namespace
}  // namespace kavri
