#include "core/symbol.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_test_util.h"

namespace kavri {
namespace {

const std::string kFixtureDir = std::string(KAVRI_FIXTURE_DIR) + "/symbol";

struct Row {
  std::string text;
  std::string name;
  std::string key;
  int32_t score;
};

std::vector<Row> hits() {
  std::vector<Row> rows;
  for (size_t i = 0; i < symbolCount(); ++i) {
    const SymbolHit& h = symbolHit(i);
    rows.push_back({h.text, h.name, h.key, h.score});
  }
  return rows;
}

bool operator==(const Row& a, const Row& b) {
  return a.text == b.text && a.name == b.name && a.key == b.key && a.score == b.score;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.text << " " << r.name << " " << r.key << " " << r.score << "}";
}

void typeLetters(const std::string& letters) {
  symbolBegin();
  for (char c : letters) ASSERT_TRUE(symbolAdd(c)) << c;
}

class SymbolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(symbolLoad(kFixtureDir)); }
  void TearDown() override { symbolEnd(); }
};

TEST_F(SymbolTest, LoadKeepsOnlyWellFormedLinesAndCountsDistinctGlyphs) {
  // Lines with 4 or 6 fields, upper case in the pinyin, an empty name or text are dropped.
  EXPECT_TRUE(symbolLoaded());
  EXPECT_EQ(symbolEntryCount(), 10u);
  EXPECT_EQ(symbolGlyphCount(), 8u);
  EXPECT_FALSE(symbolMode()) << "loading must not enter symbol mode";
}

TEST_F(SymbolTest, EmptyInputListsEverySymbolOnceByWeightThenFileOrder) {
  symbolBegin();
  ASSERT_TRUE(symbolMode());
  std::vector<Row> expected = {
      {"◎", "好大", "haoda", INT32_MAX},  // an out-of-range weight saturates
      {"★", "五角星", "wujiaoxing", 12},  // "12abc" reads as 12
      {"✓", "对号", "duihao", 9},         // the better of two lines for the same symbol
      {"✔", "大勾", "dagou", 5},          // equal scores: the earlier line wins
      {"—", "大杠", "dagang", 0},        {"·", "点", "dian", 0},
      {"☆", "星星", "xingxing", 0},  // "abc" reads as 0
      {"←", "箭", "jian", -5},
  };
  EXPECT_EQ(hits(), expected);
}

TEST_F(SymbolTest, ScoresExactAndPrefixMatchesOnPinyinAndInitials) {
  struct Case {
    std::string input;
    std::vector<Row> expected;
  };
  const std::vector<Case> cases = {
      // Exact initials (550) beat an initials prefix (50); ✓ keeps its better line.
      {"dg", {{"✓", "对勾", "dg", 555}, {"✔", "大勾", "dg", 555}, {"—", "大杠", "dgg", 50}}},
      // Exact pinyin (1100) beats pinyin prefixes (100).
      {"dian", {{"·", "点", "dian", 1100}}},
      {"di", {{"·", "点", "dian", 100}}},
      // An exact initials match (550) outranks pinyin prefixes; a pinyin prefix (100) is
      // kept over a weaker initials prefix (50).
      {"d",
       {{"·", "点", "d", 550},
        {"✓", "对号", "duihao", 109},
        {"✔", "大勾", "dagou", 105},
        {"—", "大杠", "dagang", 100}}},
      // A weight that would overflow the score saturates instead.
      {"haoda", {{"◎", "好大", "haoda", INT32_MAX}}},
      {"j", {{"←", "箭", "j", 545}}},
      {"q", {}},
  };
  for (const Case& c : cases) {
    typeLetters(c.input);
    EXPECT_EQ(hits(), c.expected) << "input " << c.input;
  }
}

TEST_F(SymbolTest, ItemAndCommitGiveTextAndNameOrEmptyPastTheEnd) {
  typeLetters("dg");
  EXPECT_EQ(symbolItem(0), "✓ 对勾");
  EXPECT_EQ(symbolCommit(1), "✔");
  size_t past = symbolCount();
  EXPECT_EQ(symbolItem(past), "");
  EXPECT_EQ(symbolCommit(past), "");
  EXPECT_EQ(symbolHit(past).text, "");
  EXPECT_EQ(symbolHit(past).score, 0);
  EXPECT_EQ(symbolHit(static_cast<size_t>(-1)).name, "");
}

TEST_F(SymbolTest, InputLimitsAndBackspace) {
  EXPECT_FALSE(symbolAdd('a')) << "letters outside symbol mode are refused";
  symbolBegin();
  EXPECT_FALSE(symbolAdd('A'));
  EXPECT_FALSE(symbolAdd('1'));
  EXPECT_EQ(symbolInput(), "");
  for (size_t i = 0; i < kSymbolInputMax; ++i) ASSERT_TRUE(symbolAdd('x'));
  EXPECT_FALSE(symbolAdd('x')) << "the 25th letter is refused";
  EXPECT_EQ(symbolInput(), std::string(kSymbolInputMax, 'x'));

  typeLetters("dg");
  EXPECT_TRUE(symbolBack());
  EXPECT_EQ(symbolInput(), "d");
  EXPECT_EQ(symbolCount(), 4u);
  EXPECT_FALSE(symbolBack()) << "removing the only letter reports an empty input";
  EXPECT_EQ(symbolCount(), 8u) << "empty input lists everything again";
  EXPECT_FALSE(symbolBack());

  symbolEnd();
  EXPECT_FALSE(symbolMode());
  EXPECT_EQ(symbolCount(), 0u);
  EXPECT_EQ(symbolEntryCount(), 10u) << "leaving the mode keeps the table";
}

TEST(SymbolLoadTest, MissingOrEmptyFileLeavesModuleUnloaded) {
  ASSERT_TRUE(symbolLoad(kFixtureDir));
  symbolBegin();
  ASSERT_TRUE(symbolAdd('d'));

  test::TempDir dir;
  EXPECT_FALSE(symbolLoad(dir.str()));
  EXPECT_FALSE(symbolLoaded());
  EXPECT_EQ(symbolEntryCount(), 0u);
  EXPECT_EQ(symbolCount(), 0u);
  EXPECT_FALSE(symbolMode()) << "a reload leaves symbol mode";
  symbolBegin();
  EXPECT_FALSE(symbolMode()) << "nothing loaded: symbol mode stays off";
  EXPECT_FALSE(symbolAdd('d'));

  dir.write("symbols.txt", "# only a comment\n\nbad line\n");
  EXPECT_FALSE(symbolLoad(dir.str()));
  EXPECT_FALSE(symbolLoaded());
}

TEST(SymbolLoadTest, CrLfLinesAndNonAsciiDirectory) {
  test::TempDir temp;
  auto dir = std::filesystem::path(temp.str()) / std::filesystem::path(u8"符号");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "symbols.txt", std::ios::binary)
      << "#x\r\n\r\nyuan\ty\t\xe2\x97\x8b\tyuan\r\n"
         "dui\td\tOK\tdui\t3\r\n";
  ASSERT_TRUE(symbolLoad(reinterpret_cast<const char*>(dir.u8string().c_str())));
  EXPECT_EQ(symbolEntryCount(), 1u) << "the four-field line stays four fields after the CR";
  typeLetters("dui");
  EXPECT_EQ(symbolItem(0), "OK dui") << "the trailing CR is not part of the line";
  EXPECT_EQ(symbolHit(0).score, 1103);
  symbolEnd();
}

TEST(SymbolDataTest, RealTableFindsCheckMarkByInitials) {
  std::string dataDir = KAVRI_DATA_DIR;
  if (!std::filesystem::exists(std::filesystem::path(dataDir) / "symbols.txt")) {
    GTEST_SKIP() << "data/symbols.txt not generated yet";
  }
  ASSERT_TRUE(symbolLoad(dataDir));
  typeLetters("dg");
  bool found = false;
  for (size_t i = 0; i < symbolCount() && i < 9; ++i) found |= symbolCommit(i) == "✓";
  EXPECT_TRUE(found) << "dg should list the check mark on the first page";
  symbolEnd();
}

}  // namespace
}  // namespace kavri
