#include "core/pinyin.h"

#include <gtest/gtest.h>

#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

class PinyinTest : public ::testing::Test {
 protected:
  void SetUp() override { test::loadFixtureSyllables(); }
};

std::string joined(const Segmentation& seg) {
  std::string out;
  for (const std::string& s : seg) out += (out.empty() ? "" : "|") + s;
  return out;
}

std::vector<std::string> joinedAll(const Segmentations& segs) {
  std::vector<std::string> out;
  for (const Segmentation& s : segs) out.push_back(joined(s));
  return out;
}

TEST(PinyinText, LowerAsciiFoldsOnlyAsciiAndLowerUmlaut) {
  EXPECT_EQ(lowerAscii("L\xC3\x9C"
                       "E"),
            "l\xC3\x9C"
            "e");
  EXPECT_EQ(lowerAscii("l\xC3\xBC"
                       "e"),
            "lve");
  EXPECT_EQ(lowerAscii("\xC3"), "\xC3");  // a lone lead byte stays
}

TEST(PinyinText, NormalizeSyllableFollowsEachSwitch) {
  struct Case {
    const char* in;
    bool flat, nasal;
    const char* want;
  };
  const Case cases[] = {
      {"zhang", true, true, "zan"},   {"zhang", true, false, "zang"},
      {"zhang", false, true, "zhan"}, {"zhang", false, false, "zhang"},
      {"Shi", true, false, "si"},     {"zh", true, false, "z"},
      {"a", true, true, "a"},         {"ang", false, true, "an"},
      {"ing", false, true, "in"},     {"ng", true, true, "ng"},
      {"xiong", true, true, "xiong"}, {"cheng", true, true, "cen"},
      {"jiang", false, true, "jian"}, {"chuang", true, true, "cuan"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeSyllable(c.in, {c.flat, c.nasal}), c.want) << c.in;
}

TEST(PinyinText, SplitByApostropheDropsEmptyPieces) {
  EXPECT_EQ(splitByApostrophe("Xi'an"), (std::vector<std::string>{"xi", "an"}));
  EXPECT_EQ(splitByApostrophe("xi''an'"), (std::vector<std::string>{"xi", "an"}));
  EXPECT_TRUE(splitByApostrophe("'").empty());
  EXPECT_TRUE(splitByApostrophe("").empty());
}

TEST(PinyinText, FixedTables) {
  EXPECT_TRUE(isZeroInitial("er"));
  EXPECT_FALSE(isZeroInitial("yi"));
  EXPECT_TRUE(isInterjectionalSyllable("hng"));
  EXPECT_FALSE(isInterjectionalSyllable("a"));
}

TEST_F(PinyinTest, SyllableFileLoading) {
  EXPECT_TRUE(isSyllable("zhuang"));  // the fixture's CR LF line
  EXPECT_FALSE(isSyllable("zhi"));    // "zhi " with a blank is a different entry
  TempDir dir;
  EXPECT_FALSE(loadSyllables(dir.file("missing.txt")));
  dir.write("crlf.txt", "qqa\r\nqqb\r\n\r\n");
  EXPECT_TRUE(loadSyllables(dir.file("crlf.txt")));
  EXPECT_TRUE(isSyllable("qqa"));
  EXPECT_TRUE(isSyllable("qqb"));
  EXPECT_FALSE(isSyllable(""));
}

TEST(PinyinLoad, EmptyFileIntoEmptySetFails) {
  std::unordered_set<std::string> saved;
  saved.swap(g_syllables);
  TempDir dir;
  EXPECT_FALSE(loadSyllables(dir.write("empty.txt", "")));
  saved.swap(g_syllables);
}

TEST_F(PinyinTest, SegmentAllEnumerationOrder) {
  struct Case {
    const char* in;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"xian", {"xian", "xi|an"}},
      {"zhuang", {"zhuang", "zhu|ang"}},
      {"fangan", {"fang|an"}},
      {"xi'an", {}},
      {"ng", {"ng"}},
      {"ngai", {}},
      {"", {""}},
      {"zhongguoren", {"zhong|guo|ren", "zhong|gu|o|ren"}},
      {"ezhong", {}},  // a leading e is not accepted
      {"zhonge", {}},  // nor a trailing one
  };
  for (const Case& c : cases) EXPECT_EQ(joinedAll(segmentAll(c.in, 64)), c.want) << c.in;
  EXPECT_EQ(joinedAll(segmentAll("xian", 1)), (std::vector<std::string>{"xian"}));
}

TEST_F(PinyinTest, RankSplitsSortsStablyByScore) {
  auto fewerPieces = [](const Segmentation& s) { return -static_cast<float>(s.size()); };
  EXPECT_EQ(joinedAll(rankSplits("xian", fewerPieces, 8)),
            (std::vector<std::string>{"xian", "xi|an"}));
  auto morePieces = [](const Segmentation& s) { return static_cast<float>(s.size()); };
  EXPECT_EQ(joinedAll(rankSplits("xian", morePieces, 8)),
            (std::vector<std::string>{"xi|an", "xian"}));
  auto flat = [](const Segmentation&) { return 1.0f; };
  EXPECT_EQ(joinedAll(rankSplits("xian", flat, 8)), joinedAll(segmentAll("xian", 8)));
  EXPECT_EQ(joinedAll(rankSplits("xian", nullptr, 8)), joinedAll(segmentAll("xian", 8)));
}

TEST_F(PinyinTest, BestSegmentationsBeamSearch) {
  // zhong is cheaper than the -6 penalty of a non-syllable, and every piece costs -1.
  auto cost = [](const std::string&) { return -1.0f; };
  EXPECT_EQ(joinedAll(bestSegmentations("zhongg", cost, 5)),
            (std::vector<std::string>{"zhongg", "zhong|g"}));
  EXPECT_EQ(joinedAll(bestSegmentations("xi'an", cost, 5)), (std::vector<std::string>{"xi|an"}));
  EXPECT_EQ(joinedAll(bestSegmentations("Xi'An", cost, 5)), (std::vector<std::string>{"xi|an"}));
  EXPECT_TRUE(bestSegmentations("xi'qqqqqqqqq", cost, 5).empty());  // no path through block 2
  EXPECT_TRUE(bestSegmentations("'", cost, 5).empty());
  EXPECT_EQ(joinedAll(bestSegmentations("xian", cost, 1)), (std::vector<std::string>{"xian"}));
  // Per-piece reward: the split with more syllables wins, at most maxCount results.
  auto reward = [](const std::string&) { return 1.0f; };
  EXPECT_EQ(joinedAll(bestSegmentations("xian", reward, 1)), (std::vector<std::string>{"xi|an"}));
  // An interjection inside the input is used only at the penalty.
  EXPECT_EQ(joinedAll(bestSegmentations("ngai", reward, 1)).front(), "ng|ai");
}

TEST_F(PinyinTest, SegmentSyllablesGreedy) {
  EXPECT_EQ(joinedAll(segmentSyllables("zhongguoren")),
            (std::vector<std::string>{"zhong|guo|ren"}));
  EXPECT_EQ(joinedAll(segmentSyllables("qqzhong")), (std::vector<std::string>{"qqzhong"}));
  EXPECT_EQ(joinedAll(segmentSyllables("zhongq")), (std::vector<std::string>{"zhong|q"}));
  EXPECT_TRUE(segmentSyllables("").empty());
}

TEST_F(PinyinTest, QueryKeys) {
  std::vector<QueryKey> keys = queryKeys2("xian", kFoldAll);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, "xian");
  EXPECT_EQ(keys[0].ends, (std::vector<uint64_t>{4}));

  keys = queryKeys2("zhongguo", kFoldAll);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys[0].key, "zongguo");
  EXPECT_EQ(keys[0].ends, (std::vector<uint64_t>{4, 7}));

  keys = queryKeys2("zhongguo", {false, false});
  EXPECT_EQ(keys[0].key, "zhongguo");

  // Greedy fallback keeps a half-typed rest as typed.
  keys = queryKeys2("zhangq", kFoldAll);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, "zanq");
  EXPECT_EQ(keys[0].ends, (std::vector<uint64_t>{3, 4}));

  for (const char* in : {"zhongguoren", "xian", "zhangsan", "qq"})
    for (const QueryKey& q : queryKeys2(in, kFoldAll)) EXPECT_EQ(q.ends.back(), q.key.size());
}

}  // namespace
}  // namespace kavri
