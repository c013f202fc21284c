#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "core/dict_wordset.h"

namespace kavri {
namespace {

// Whatever happened to it, the set answers as a plain set of the same words: through the
// filter's growth, removals (whose bits stay) and a clear.
TEST(WordSetTest, AnswersAsAPlainSet) {
  WordSet set;
  std::unordered_set<std::string> plain;
  auto word = [](int i) { return "词" + std::to_string(i); };
  auto same = [&](int upTo) {
    for (int i = 0; i < upTo; ++i) ASSERT_EQ(set.count(word(i)), plain.count(word(i))) << i;
    EXPECT_EQ(set.size(), plain.size());
    EXPECT_EQ(set.words(), plain);
  };
  EXPECT_EQ(set.count("中国"), 0u);
  for (int i = 0; i < 3000; i += 2) {
    set.insert(word(i));
    plain.insert(word(i));
  }
  set.insert(word(0));  // again
  same(6000);
  for (int i = 0; i < 3000; i += 6) {
    EXPECT_EQ(set.erase(word(i)), 1u);
    plain.erase(word(i));
  }
  EXPECT_EQ(set.erase(word(1)), 0u);
  same(6000);
  set.insert(word(0));
  plain.insert(word(0));
  same(10);
  set.clear();
  plain.clear();
  EXPECT_TRUE(set.empty());
  same(6000);
  set.insert("中");
  EXPECT_EQ(set.count("中"), 1u);
  EXPECT_EQ(set.count(""), 0u);
}

}  // namespace
}  // namespace kavri
