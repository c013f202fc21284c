#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/dict.h"
#include "core/utf.h"
#include "core_test_util.h"

namespace kavri {
namespace {

using test::TempDir;

std::vector<std::string> strokeWords(const Dictionary& dict, const std::string& strokes,
                                     size_t limit = 60) {
  std::vector<Candidate> out{Candidate{}};
  dict.lookupByStroke(strokes, out, limit);
  std::vector<std::string> words;
  for (const Candidate& c : out) words.push_back(c.word);
  return words;
}

// The UTF-8 text of the CJK character U+4E00 + i.
std::string cjk(int i) {
  std::string s;
  appendUtf8(s, 0x4E00 + static_cast<char32_t>(i));
  return s;
}

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::loadFixtureSyllables(dict);
    ASSERT_TRUE(dict.loadSystem(test::coreFixtureDir() + "/dict_sys.txt"));
  }
  Dictionary dict;
};

TEST_F(IndexTest, StrokePrefixSearch) {
  struct Case {
    const char* strokes;
    size_t limit;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", 60, {}},
      {"s", 60, {"中", "国", "上", "山"}},  // by frequency, not stroke order
      {"s", 2, {"中", "国"}},
      {"p", 60, {"人", "人", "全", "片"}},  // one candidate per matching stroke variant
      {"hh", 60, {"三"}},                   // not the ASCII key nor the two-character word
      {"szhs", 60, {"中"}},
      {"x", 60, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(strokeWords(dict, c.strokes, c.limit), c.want) << c.strokes;
  std::vector<Candidate> out;
  dict.lookupByStroke("szs", out, 60);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].pinyin, "shan");
  EXPECT_EQ(out[0].freq, 1000u);
  EXPECT_FLOAT_EQ(out[0].score, static_cast<float>(std::log10(1010.0)));
}

TEST_F(IndexTest, RadicalInitials) {
  EXPECT_EQ(dict.radicalInitialOf("中"), 's');
  EXPECT_EQ(dict.radicalInitialOf("国人"), 'w');
  EXPECT_EQ(dict.radicalInitialOf("人"), 0);  // its line has a single TAB
  EXPECT_EQ(dict.radicalInitialOf("山"), 's');
  EXPECT_EQ(dict.radicalInitialOf("片"), 0);
  EXPECT_EQ(dict.radicalInitialOf(""), 0);
  EXPECT_EQ(dict.radicalInitialOf("\xE4\xB8"), 0);  // truncated character
}

TEST_F(IndexTest, InitialCharsBestFirst) {
  const std::vector<Entry>& z = dict.initialChars.at('z');
  std::vector<std::string> got;
  for (const Entry& e : z) got.push_back(e.word);
  ASSERT_EQ(got.size(), 6u);  // 宗 and 脏 tie at the end in either order
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4),
            (std::vector<std::string>{"中", "张", "站", "赞"}));
  std::vector<std::string> x;
  for (const Entry& e : dict.initialChars.at('x')) x.push_back(e.word);
  EXPECT_EQ(x, (std::vector<std::string>{"先", "现", "西", "心"}));  // 西安 is no single char
}

TEST(IndexBuild, DuplicatesCapsAndMissingFiles) {
  TempDir dir;
  std::string sys = "甲\tbi\t10\n甲\tbo\t50\n";
  std::string strokes = "甲\thh\n";
  for (int i = 0; i < 500; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%03d", i);
    sys += cjk(100 + i) + "\tba\t" + std::to_string(i + 1) + "\n";
    strokes += cjk(100 + i) + "\tn" + code + "\n";
  }
  dir.write("dict_sys.txt", sys);
  dir.write("strokes.txt", strokes);
  Dictionary dict;
  ASSERT_TRUE(dict.loadSystem(dir.file("dict_sys.txt")));

  std::vector<Candidate> out;
  dict.lookupByStroke("h", out, 60);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].pinyin, "bo");  // the more frequent of the two entries

  // Only the first 400 pairs in stroke order are ranked: frequencies 400 down to 341.
  dict.lookupByStroke("n", out, 60);
  ASSERT_EQ(out.size(), 60u);
  EXPECT_EQ(out.front().freq, 400u);
  EXPECT_EQ(out.back().freq, 341u);

  EXPECT_EQ(dict.initialChars.at('b').size(), 16u);
  EXPECT_EQ(dict.initialChars.at('b').front().freq, 500u);
  EXPECT_TRUE(dict.radicalInitials.empty());  // no radicals.txt
  EXPECT_EQ(dict.radicalInitialOf("甲"), 0);
}

// A character typed to its last stroke leads the commoner characters those strokes begin,
// unless it is rare itself.
TEST(IndexBuild, CompleteStrokesFirst) {
  TempDir dir;
  dir.write("dict_sys.txt", "十\tshi\t200\n打\tda\t10000\n丅\txia\t50\n干\tgan\t300\n");
  dir.write("strokes.txt", "十\ths\n打\thshsz\n丅\ths\n干\thhs\n");
  Dictionary dict;
  ASSERT_TRUE(dict.loadSystem(dir.file("dict_sys.txt")));
  struct Case {
    const char* strokes;
    std::vector<std::string> want;
  } cases[] = {
      {"hs", {"十", "打", "丅"}},  // 200 x 100 over 10000 over 50 x 100
      {"h", {"打", "干", "十", "丅"}},
      {"hhs", {"干"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strokeWords(dict, c.strokes), c.want) << c.strokes;
}

// Characters of equal frequency are listed in the order of their stroke letters, however
// long the sequences and wherever they first differ.
TEST(IndexBuild, StrokeOrderOfLongSequences) {
  const std::string h16(16, 'h');
  const std::vector<std::string> strokes = {
      h16 + "zs",          h16 + "hh", h16,  h16 + "s", "hhhhhhhz",
      h16.substr(1) + "p", h16 + "p",  "hs", h16 + "z", h16 + "hhhhhhhhhn",
  };
  TempDir dir;
  std::string sys;
  std::string lines;
  for (size_t i = 0; i < strokes.size(); ++i) {
    sys += cjk(static_cast<int>(i)) + "\tyi\t100\n";
    lines += cjk(static_cast<int>(i)) + "\t" + strokes[i] + "\n";
  }
  dir.write("dict_sys.txt", sys);
  dir.write("strokes.txt", lines);
  Dictionary dict;
  ASSERT_TRUE(dict.loadSystem(dir.file("dict_sys.txt")));
  std::vector<size_t> order(strokes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return strokes[a] < strokes[b]; });
  std::vector<std::string> want;
  for (size_t i : order) want.push_back(cjk(static_cast<int>(i)));
  EXPECT_EQ(strokeWords(dict, "h"), want);
  EXPECT_EQ(strokeWords(dict, h16 + "h"),
            (std::vector<std::string>{cjk(1), cjk(9)}));  // hh before hhhhhhhhhn
}

// On the shipped data, the most common characters lead the list of their own strokes.
TEST(IndexShipped, CommonCharactersLeadTheirOwnStrokes) {
  Dictionary dict;
  ASSERT_TRUE(dict.loadSystem(std::string(KAVRI_DATA_DIR) + "/dict_sys.txt"));
  const std::pair<const char*, const char*> cases[] = {
      {"十", "hs"},   {"一", "h"},     {"人", "pn"},   {"大", "hpn"}, {"口", "szh"},
      {"日", "szhh"}, {"了", "zs"},    {"王", "hhsh"}, {"工", "hsh"}, {"二", "hh"},
      {"又", "zn"},   {"生", "phhsh"}, {"木", "hspn"}, {"门", "nsz"},
  };
  for (const auto& [ch, strokes] : cases) {
    std::vector<std::string> words = strokeWords(dict, strokes);
    ASSERT_FALSE(words.empty()) << strokes;
    EXPECT_EQ(words.front(), ch) << strokes;
  }
}

}  // namespace
}  // namespace kavri
