#include "core/convert/syllable_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/dict.h"
#include "splitter_oracle.h"
#include "syllable_oracle.h"

namespace kavri {
namespace {

// The whole syllable inventory with made-up counts, a few values shared by many syllables so
// that readings tie as they do with real counts.
class SyllableGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    syllables = test::loadSyllablesWithCounts(
        dict, std::string(KAVRI_FIXTURE_DIR) + "/convert/syllables.txt");
    ASSERT_FALSE(syllables.empty());
  }

  void expectAsOracle(const std::string& input) {
    convert::SyllableGraph graph(dict, input);
    for (int k : {1, 3, 8}) {
      bool graphBest = false;
      bool oracleBest = false;
      EXPECT_EQ(graph.best(k, &graphBest), test::oracleReadings(dict, input, k, &oracleBest))
          << input << " k=" << k;
      EXPECT_EQ(graphBest, oracleBest) << input << " k=" << k;
    }
    // The typing path: the first of three stands for the best alone only where that holds.
    convert::SyllableGraph::TypingReadings r = graph.typingReadings();
    EXPECT_EQ(r.three, test::oracleReadings(dict, input, 3)) << input;
    EXPECT_EQ(r.first, test::oracleReadings(dict, input, 1)) << input;
    // The word list's splits (the ranked keys take 32, the spelled keys 64) and its last resort.
    for (int k : {1, 32, 64})
      EXPECT_EQ(graph.splits(k), segmentAll(dict.syllables, input, k)) << input;
    EXPECT_EQ(graph.greedyReading(), segmentSyllables(dict.syllables, input)) << input;
  }

  Dictionary dict;
  std::vector<std::string> syllables;
};

TEST_F(SyllableGraphTest, ReadsAsTheSplitterOverATableOfInputs) {
  const char* const inputs[] = {"",
                                "'",
                                "''",
                                "a",
                                "e",
                                "o",
                                "ng",
                                "hm",
                                "aeo",
                                "xian",
                                "xi'an",
                                "'xian'",
                                "xi''an",
                                "fangan",
                                "jingong",
                                "tiande",
                                "lian",
                                "wanglinga",
                                "zhongguox",
                                "zhongguo",
                                "qqq",
                                "zh",
                                "'zh",
                                "lue",
                                "nve",
                                "lvelue",
                                "XiAn",
                                "women'de",
                                "shishishi",
                                "chuang",
                                "ceshi'",
                                "ming'e",
                                "mingeren",
                                "ziguanxing",
                                "teshu'an'jian",
                                "lawa'na'er",
                                "'teshu",
                                "wanglinga'xi",
                                "gengaaaaagai'chch"};
  for (const char* input : inputs) expectAsOracle(input);
  // Long ones, where the enumeration of the splits runs out of its step budget.
  std::string xian;
  std::string as;
  for (int i = 0; i < 24; ++i) xian += "xian";
  for (int i = 0; i < 30; ++i) as += "ae";
  expectAsOracle(xian + "x");
  expectAsOracle(xian + "a");
  expectAsOracle(as);
}

// Syllables run together, the last one often half typed, with an apostrophe now and then
// and the odd letter that starts no syllable.
TEST_F(SyllableGraphTest, ReadsAsTheSplitterOverGeneratedInputs) {
  std::mt19937 rng(20270104);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  for (int round = 0; round < 1500; ++round) {
    std::string input;
    size_t count = 1 + pick(6);
    for (size_t i = 0; i < count; ++i) {
      const std::string& syl = syllables[pick(syllables.size())];
      bool last = i + 1 == count;
      input += last && pick(3) == 0 ? syl.substr(0, 1 + pick(syl.size())) : syl;
      if (!last && pick(8) == 0) input += '\'';
    }
    if (pick(20) == 0) input += "v";
    expectAsOracle(input);
  }
}

// Each block between apostrophes reads as the syllables it splits into, however cheap the
// block is as one half-typed piece, and its readings never cross an apostrophe.
TEST_F(SyllableGraphTest, ReadsEachBlockAsSyllables) {
  struct Row {
    const char* input;
    Segmentation reading;
  };
  const Row rows[] = {
      {"teshu'an'jian", {"te", "shu", "an", "jian"}},
      {"lawa'na'er", {"la", "wa", "na", "er"}},
      {"teshu'", {"te", "shu"}},
      {"xi'an", {"xi", "an"}},
      {"zhong'guox", {"zhong", "guox"}},  // a half-typed block keeps its letters
  };
  for (const Row& r : rows) {
    convert::SyllableGraph graph(dict, r.input);
    Segmentations best = graph.best(3);
    ASSERT_FALSE(best.empty()) << r.input;
    EXPECT_EQ(best.front(), r.reading) << r.input;
    EXPECT_EQ(graph.typingReadings().first.front(), r.reading) << r.input;
  }
}

TEST_F(SyllableGraphTest, IsForItsLettersAndTheScoresItWasBuiltOver) {
  convert::SyllableGraph graph(dict, "xian");
  EXPECT_TRUE(graph.isFor(dict, "xian"));
  EXPECT_FALSE(graph.isFor(dict, "xia"));
  dict.sylFreqs["xian"] += 1;  // the counts change: so may its scores
  dict.sylFreqTotal += 1;
  EXPECT_FALSE(graph.isFor(dict, "xian"));
  EXPECT_FALSE(convert::SyllableGraph().isFor(dict, ""));
}

}  // namespace
}  // namespace kavri
