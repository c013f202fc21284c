#include "core/pinyin.h"

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "splitter_oracle.h"

namespace kavri {
namespace {

using test::TempDir;

class PinyinTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(syl.load(test::coreFixtureDir() + "/syllables.txt")); }
  SyllableSet syl;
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
  EXPECT_TRUE(syl.contains("zhuang"));  // the fixture's CR LF line
  EXPECT_FALSE(syl.contains("zhi"));    // "zhi " with a blank is a different entry
  TempDir dir;
  EXPECT_FALSE(syl.load(dir.file("missing.txt")));
  dir.write("crlf.txt", "qqa\r\nqqb\r\n\r\n");
  EXPECT_TRUE(syl.load(dir.file("crlf.txt")));
  EXPECT_TRUE(syl.contains("qqa"));
  EXPECT_TRUE(syl.contains("qqb"));
  EXPECT_FALSE(syl.contains(""));
}

// Pieces of up to six lowercase letters take a packed path, all others the plain set: both
// must answer for every member, across loads, and never for a near miss.
TEST(PinyinLoad, ContainsAgreesForPackedAndOtherPieces) {
  SyllableSet syl;
  TempDir dir;
  ASSERT_TRUE(syl.load(dir.write("a.txt", "a\nzhuang\nlve\n")));
  ASSERT_TRUE(syl.load(dir.write("b.txt", "Ng\nzhuangzhuang\nl\xC3\xBC\nzhi \n")));
  for (const char* in : {"a", "zhuang", "lve", "Ng", "zhuangzhuang", "l\xC3\xBC", "zhi "})
    EXPECT_TRUE(syl.contains(in)) << in;
  for (const char* in : {"b", "zhuan", "zhuangz", "ng", "zhi", "lv", "aa", "`", "{"})
    EXPECT_FALSE(syl.contains(in)) << in;
  // A code built a letter at a time answers as the piece does.
  for (const char* in : {"a", "zhuang", "lve", "b", "zhuan", "ng", "zhi", "lv", "aa"}) {
    uint32_t code = 0;
    for (const char* c = in; *c; ++c) code = SyllableSet::packedWith(code, *c);
    EXPECT_EQ(syl.containsPacked(code), syl.contains(in)) << in;
  }
}

TEST(PinyinLoad, EmptyFileIntoEmptySetFails) {
  SyllableSet syl;
  TempDir dir;
  EXPECT_FALSE(syl.load(dir.write("empty.txt", "")));
}

// A reading needs an apostrophe where its letters run together would split otherwise.
TEST_F(PinyinTest, NeedsApostropheBeforeAVowelSyllableThatWouldMerge) {
  const std::pair<const char*, bool> cases[] = {
      {"xi an", true},      {"ming e", true}, {"fang an", false}, {"tian an", false},
      {"zhong guo", false}, {"xian", false},  {"", false},
  };
  for (const auto& [pinyin, want] : cases) EXPECT_EQ(needsApostrophe(syl, pinyin), want) << pinyin;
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
      {"minge", {"min|ge"}},  // ming leaves a trailing e: the shorter syllable is tried
      {"xi'an", {}},
      {"ng", {"ng"}},
      {"ngai", {}},
      {"", {""}},
      {"zhongguoren", {"zhong|guo|ren", "zhong|gu|o|ren"}},
      {"ezhong", {}},  // a leading e is not accepted
      {"zhonge", {}},  // nor a trailing one
  };
  for (const Case& c : cases) EXPECT_EQ(joinedAll(segmentAll(syl, c.in, 64)), c.want) << c.in;
  EXPECT_EQ(joinedAll(segmentAll(syl, "xian", 1)), (std::vector<std::string>{"xian"}));
}

TEST_F(PinyinTest, RankSplitsSortsStablyByScore) {
  auto fewerPieces = [](const Segmentation& s) { return -static_cast<float>(s.size()); };
  EXPECT_EQ(joinedAll(rankSplits(syl, "xian", fewerPieces, 8)),
            (std::vector<std::string>{"xian", "xi|an"}));
  auto morePieces = [](const Segmentation& s) { return static_cast<float>(s.size()); };
  EXPECT_EQ(joinedAll(rankSplits(syl, "xian", morePieces, 8)),
            (std::vector<std::string>{"xi|an", "xian"}));
  auto flat = [](const Segmentation&) { return 1.0f; };
  EXPECT_EQ(joinedAll(rankSplits(syl, "xian", flat, 8)), joinedAll(segmentAll(syl, "xian", 8)));
  EXPECT_EQ(joinedAll(rankSplits(syl, "xian", nullptr, 8)), joinedAll(segmentAll(syl, "xian", 8)));
}

TEST_F(PinyinTest, BestSegmentationsBeamSearch) {
  // zhong is cheaper than the -6 penalty of a non-syllable, and every piece costs -1.
  auto cost = [](const std::string&) { return -1.0f; };
  EXPECT_EQ(joinedAll(bestSegmentations(syl, "zhongg", cost, 5)),
            (std::vector<std::string>{"zhongg", "zhong|g"}));
  EXPECT_EQ(joinedAll(bestSegmentations(syl, "xi'an", cost, 5)),
            (std::vector<std::string>{"xi|an"}));
  EXPECT_EQ(joinedAll(bestSegmentations(syl, "Xi'An", cost, 5)),
            (std::vector<std::string>{"xi|an"}));
  EXPECT_TRUE(bestSegmentations(syl, "xi'qqqqqqqqq", cost, 5).empty());  // no path through block 2
  EXPECT_TRUE(bestSegmentations(syl, "'", cost, 5).empty());
  EXPECT_EQ(joinedAll(bestSegmentations(syl, "xian", cost, 1)), (std::vector<std::string>{"xian"}));
  // Per-piece reward: the split with more syllables wins, at most maxCount results.
  auto reward = [](const std::string&) { return 1.0f; };
  EXPECT_EQ(joinedAll(bestSegmentations(syl, "xian", reward, 1)),
            (std::vector<std::string>{"xi|an"}));
  // An interjection inside the input is used only at the penalty.
  EXPECT_EQ(joinedAll(bestSegmentations(syl, "ngai", reward, 1)).front(), "ng|ai");
}

// A caller segments once for the three best and the best alone only while the first of three
// is sure to be that best: on a tie the narrower beam may keep the other reading.
TEST_F(PinyinTest, BestSegmentationsTellWhetherTheFirstIsTheBestAlone) {
  auto flat = [](const std::string&) { return 0.0f; };   // xian and xi|an tie
  auto cost = [](const std::string&) { return -1.0f; };  // xian wins
  auto single = [](const std::string& p) { return p == "an" ? 5.0f : -1.0f; };
  struct Case {
    const char* input;
    SyllableScore score;
    bool firstIsBest;
  };
  const Case cases[] = {
      {"xian", flat, false}, {"xian", cost, true}, {"xian", single, true}, {"zhongguo", cost, true},
      {"xi'an", flat, true}, {"qqq", cost, true},  {"", cost, true},
  };
  for (const Case& c : cases) {
    bool firstIsBest = false;
    Segmentations three = bestSegmentations(syl, c.input, c.score, 3, &firstIsBest);
    EXPECT_EQ(firstIsBest, c.firstIsBest) << c.input;
    Segmentations one = bestSegmentations(syl, c.input, c.score, 1);
    if (firstIsBest && !three.empty()) {
      EXPECT_EQ(three.front(), one.front()) << c.input;
    }
    EXPECT_EQ(three.empty(), one.empty()) << c.input;
  }
}

TEST_F(PinyinTest, SegmentSyllablesGreedy) {
  EXPECT_EQ(joinedAll(segmentSyllables(syl, "zhongguoren")),
            (std::vector<std::string>{"zhong|guo|ren"}));
  EXPECT_EQ(joinedAll(segmentSyllables(syl, "qqzhong")), (std::vector<std::string>{"qqzhong"}));
  EXPECT_EQ(joinedAll(segmentSyllables(syl, "zhongq")), (std::vector<std::string>{"zhong|q"}));
  EXPECT_TRUE(segmentSyllables(syl, "").empty());
}

TEST_F(PinyinTest, QueryKeys) {
  std::vector<QueryKey> keys = queryKeys2(syl, "xian", kFoldAll);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, "xian");
  EXPECT_EQ(keys[0].ends, (std::vector<uint64_t>{4}));

  keys = queryKeys2(syl, "zhongguo", kFoldAll);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys[0].key, "zongguo");
  EXPECT_EQ(keys[0].ends, (std::vector<uint64_t>{4, 7}));

  keys = queryKeys2(syl, "zhongguo", {false, false});
  EXPECT_EQ(keys[0].key, "zhongguo");

  // Greedy fallback keeps a half-typed rest's letters.
  keys = queryKeys2(syl, "zhangq", kFoldAll);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, "zanq");
  EXPECT_EQ(keys[0].ends, (std::vector<uint64_t>{3, 4}));
  // ... its letters, that is: a half-typed zh, ch or sh folds as in a syllable.
  EXPECT_EQ(queryKeys2(syl, "zhon", kFoldAll).at(0).key, "zon");
  EXPECT_EQ(queryKeys2(syl, "zhon", {false, false}).at(0).key, "zhon");

  for (const char* in : {"zhongguoren", "xian", "zhangsan", "qq"})
    for (const QueryKey& q : queryKeys2(syl, in, kFoldAll)) EXPECT_EQ(q.ends.back(), q.key.size());
}

// The enumeration as plainly written, without memory of dead ends or a budget: the results
// must not change by either.
void plainEnumSeg(const SyllableSet& syl, const std::string& s, size_t pos, Segmentation& current,
                  Segmentations& out, int maxCount) {
  auto acceptable = [&](size_t p, size_t len) {
    std::string piece = s.substr(p, len);
    if (!syl.contains(piece)) return false;
    if (!isInterjectionalSyllable(piece)) return true;
    if (p == 0 && len == s.size()) return true;
    return len == 1 && (piece == "a" || piece == "e" || piece == "o") && p > 0 &&
           p + len < s.size();
  };
  auto ambiguous = [&](size_t p, size_t len) {
    std::string piece = s.substr(p, len);
    if (isZeroInitial(piece)) return true;
    for (size_t k = 1; k < len; ++k) {
      std::string a = piece.substr(0, k), b = piece.substr(k);
      if (syl.contains(a) && syl.contains(b) && (isZeroInitial(a) || isZeroInitial(b))) return true;
    }
    return false;
  };
  if (static_cast<int>(out.size()) >= maxCount) return;
  if (pos == s.size()) {
    out.push_back(current);
    return;
  }
  auto take = [&](size_t len) {
    current.push_back(s.substr(pos, len));
    plainEnumSeg(syl, s, pos + len, current, out, maxCount);
    current.pop_back();
  };
  // Past an unambiguous syllable the shorter pieces are tried only if it led nowhere.
  size_t before = out.size();
  std::vector<size_t> shorter;
  bool pruned = false;
  for (size_t len = std::min<size_t>(6, s.size() - pos); len >= 1; --len) {
    bool ok = acceptable(pos, len);
    if (ok && pruned) shorter.push_back(len);
    if (ok && !pruned) take(len);
    if (len == 1) break;
    if (ambiguous(pos, len)) continue;
    if (ok) pruned = true;
  }
  if (out.size() == before)
    for (size_t len : shorter) take(len);
}

TEST_F(PinyinTest, SegmentAllIsThePlainEnumeration) {
  // Syllables that split into others, interjections, and letters that end nothing.
  const char* pieces[] = {"xian", "xi", "an",     "a",    "e",   "o",    "ng",
                          "n",    "m",  "zhuang", "fang", "gan", "tian", "zh",
                          "x",    "q",  "er",     "gu",   "ou",  "ming", "ge"};
  uint32_t rng = 12345;
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    int count = 1 + static_cast<int>(rng % 6);
    for (int j = 0; j < count; ++j) {
      rng = rng * 1103515245u + 12345u;
      s += pieces[(rng >> 16) % std::size(pieces)];
    }
    for (int maxCount : {1, 64, 1000}) {
      Segmentations plain;
      Segmentation current;
      plainEnumSeg(syl, s, 0, current, plain, maxCount);
      ASSERT_EQ(joinedAll(segmentAll(syl, s, maxCount)), joinedAll(plain)) << s << " " << maxCount;
    }
  }
}

// Compositions ending in a bare initial have no complete split: the enumeration ends at
// once instead of trying every split, and the greedy fallback still gives a key.
TEST_F(PinyinTest, UnsplittableLongInputsEnd) {
  std::string xian;
  for (int i = 0; i < 40; ++i) xian += "xian";
  for (const std::string& s : {xian + "x", xian + "zh", xian + "xianan" + "q"}) {
    EXPECT_TRUE(segmentAll(syl, s, 64).empty()) << s;
    std::vector<QueryKey> keys = queryKeys2(syl, s, kFoldAll);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].ends.back(), keys[0].key.size());
  }
  // A long input that does split still gives its splits, longest pieces first.
  Segmentations segs = segmentAll(syl, xian, 64);
  ASSERT_EQ(segs.size(), 64u);
  EXPECT_EQ(segs[0].size(), 40u);
}

}  // namespace
}  // namespace kavri
