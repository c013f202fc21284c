// Conversion faults a user met on the shipped data, each kept as a row: what the first page
// of a short input must hold and what a choice may teach.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"

namespace kavri {
namespace {

constexpr size_t kPage = 9;

class ConversionFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    eng = std::make_unique<Engine>();
    ASSERT_TRUE(eng->init(KAVRI_DATA_DIR, ""));
  }

  // The candidates' words after typing input afresh.
  std::vector<std::string> typed(const std::string& input) {
    eng->reset();
    eng->input(input);
    std::vector<std::string> out;
    for (const Candidate& c : eng->candidates()) out.push_back(c.word);
    return out;
  }
  // Where word stands among the candidates of input, or SIZE_MAX when it is not listed.
  size_t rankOf(const std::string& input, const std::string& word) {
    std::vector<std::string> words = typed(input);
    auto it = std::find(words.begin(), words.end(), word);
    return it == words.end() ? SIZE_MAX : static_cast<size_t>(it - words.begin());
  }
  // Types input and picks the candidate with this word (a sentence or word), as a user does.
  void choose(const std::string& input, const std::string& word) {
    eng->reset();
    eng->input(input);
    const std::vector<Candidate>& list = eng->candidates();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.word == word; });
    ASSERT_NE(it, list.end()) << input << " lists no " << word;
    eng->commit(static_cast<size_t>(it - list.begin()));
    ASSERT_TRUE(eng->raw().empty()) << input << ": " << word << " left " << eng->raw();
  }

  std::unique_ptr<Engine> eng;
};

// Two syllables that also read as a longer first syllable and a stranded rest (jing|ong):
// the two-syllable words lead, and Space takes the first syllable's word leaving the second.
TEST_F(ConversionFaults, LongerFirstSyllableDoesNotStrandTheRest) {
  struct Row {
    const char* input;
    const char* word;
    const char* spelledWord;  // with the fuzzy switches off: chen gong is not cheng gong
  };
  const Row rows[] = {
      {"jingong", "进攻", "进攻"},  {"fengong", "分工", "分工"}, {"mingong", "民工", "民工"},
      {"wangong", "完工", "完工"},  {"fangong", "反攻", "反攻"}, {"shengong", "神功", "神功"},
      {"chengong", "成功", "臣工"},
  };
  for (bool fuzzy : {true, false}) {
    eng->settings().flatRising = fuzzy;
    eng->settings().nasal = fuzzy;
    for (const Row& r : rows) {
      std::string word = fuzzy ? r.word : r.spelledWord;
      EXPECT_LT(rankOf(r.input, word), kPage) << r.input << " fuzzy " << fuzzy;
      eng->reset();
      eng->input(r.input);
      ASSERT_FALSE(eng->candidates().empty()) << r.input;
      std::string text = eng->commit(0);
      while (!eng->raw().empty() && !eng->candidates().empty()) text += eng->commit(0);
      EXPECT_TRUE(eng->raw().empty())
          << r.input << " fuzzy " << fuzzy << ": " << text << " + " << eng->raw();
      EXPECT_EQ(text, word) << r.input << " fuzzy " << fuzzy;
    }
  }
}

}  // namespace
}  // namespace kavri
