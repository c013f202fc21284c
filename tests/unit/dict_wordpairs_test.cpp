// The word-pair table: reading word_pairs.txt, and the answers the decoder's words and seams
// ask for.
#include <gtest/gtest.h>

#include "core/dict_wordpairs.h"
#include "core_test_util.h"

namespace kavri {
namespace {

TEST(WordPairsTest, ReadsPairsAndSkipsMalformedLines) {
  test::TempDir dir;
  std::string path = dir.write("word_pairs.txt",
                               "# comment\n"
                               "它\t的\t25\r\n"
                               "回到\t了\t7\n"
                               "只有一列\n"
                               "\t空\t9\n"
                               "空\t\t9\n"
                               "零\t权重\t0\n"
                               "超\t上限\t999\n"
                               "回到\t了\t8\n"  // a repeated pair keeps its last weight
                               "的\tde\t26\n"
                               "的\tdi\t100\n"
                               "回到\thui dao\t80\n"
                               "零\tling\t0\n");
  WordPairs pairs;
  ASSERT_TRUE(pairs.load(path));
  auto find = [&](const char* a, const char* b) {
    return pairs.find(WordPairs::wordKey(a), WordPairs::wordKey(b));
  };
  EXPECT_FLOAT_EQ(find("它", "的"), 2.5f);
  EXPECT_FLOAT_EQ(find("回到", "了"), 0.8f);
  EXPECT_FLOAT_EQ(find("超", "上限"), 25.5f);
  EXPECT_FLOAT_EQ(find("的", "它"), 0.0f);  // pairs are ordered
  EXPECT_FLOAT_EQ(find("零", "权重"), 0.0f);
  EXPECT_FLOAT_EQ(find("空", ""), 0.0f);
  EXPECT_EQ(pairs.size(), 3u);
  EXPECT_FLOAT_EQ(pairs.maxWeight(), 25.5f);
  EXPECT_FLOAT_EQ(pairs.maxBefore(WordPairs::wordKey("了")), 0.8f);
  EXPECT_FLOAT_EQ(pairs.maxBefore(WordPairs::wordKey("上限")), 25.5f);
  EXPECT_FLOAT_EQ(pairs.maxBefore(WordPairs::wordKey("回到")), 0.0f);

  // Lines whose second field is pinyin give a reading's own probability, not a pair.
  EXPECT_TRUE(pairs.hasWordScores());
  auto score = [&](const char* w, const char* py) {
    float p = 1.0f;
    return pairs.wordScore(WordPairs::readingKey(w, py), p) ? p : 1.0f;
  };
  EXPECT_FLOAT_EQ(score("的", "de"), -1.3f);
  EXPECT_FLOAT_EQ(score("的", "di"), -5.0f);
  EXPECT_FLOAT_EQ(score("回到", "hui dao"), -4.0f);
  EXPECT_FLOAT_EQ(score("回到", "huidao"), 1.0f);
  EXPECT_FLOAT_EQ(score("零", "ling"), 1.0f);
  EXPECT_FLOAT_EQ(find("的", "de"), 0.0f);

  uint64_t stamp = pairs.stamp();
  EXPECT_FALSE(pairs.load(dir.file("missing.txt")));
  EXPECT_TRUE(pairs.empty());
  EXPECT_FALSE(pairs.hasWordScores());
  EXPECT_NE(pairs.stamp(), stamp);
  EXPECT_FLOAT_EQ(find("它", "的"), 0.0f);
}

TEST(WordPairsTest, GrowsBeyondItsFirstSize) {
  WordPairs pairs;
  for (int i = 0; i < 5000; ++i) pairs.add("词" + std::to_string(i), "后", 1.0f + (i % 20) * 0.1f);
  EXPECT_EQ(pairs.size(), 5000u);
  for (int i = 0; i < 5000; i += 97)
    EXPECT_NEAR(pairs.find(WordPairs::wordKey("词" + std::to_string(i)), WordPairs::wordKey("后")),
                1.0f + (i % 20) * 0.1f, 1e-4)
        << i;
  EXPECT_FLOAT_EQ(pairs.find(WordPairs::wordKey("词1"), WordPairs::wordKey("前")), 0.0f);
}

}  // namespace
}  // namespace kavri
