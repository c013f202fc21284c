/*
 * Takes Symbols through its cycle: load a table, begin symbol mode, add or remove letters, read
 * the ranked hits by index, end. Expected results are written out as whole rows of text, name,
 * matched key and score, so a change in scoring, tie order or merging shows up as a mismatch of
 * the list. Tables come from a fixture directory, from temporary directories filled by a test, or
 * from the real data if it is present. Letters are accepted only after symbolBegin on a loaded
 * table, and a reload, even a failed one, ends the mode.
 */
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

// A value copy of a hit that the tests can write as a literal, compare and print.
struct Row {
  std::string text;
  std::string name;
  std::string key;
  int32_t score;
};

// Reads the hits in rank order and copies them, so the rows stay valid after the next letter
// changes the result.
std::vector<Row> hits(const Symbols& sym) {
  std::vector<Row> rows;
  for (size_t i = 0; i < sym.symbolCount(); ++i) {
    const SymbolHit& h = sym.symbolHit(i);
    rows.push_back({h.text, h.name, h.key, h.score});
  }
  return rows;
}

// Needed by the vector comparison in EXPECT_EQ. It has to be in the namespace of Row to be found
// by argument-dependent lookup.
bool operator==(const Row& a, const Row& b) {
  return a.text == b.text && a.name == b.name && a.key == b.key && a.score == b.score;
}

// gtest finds this by argument-dependent lookup and uses it in failure messages; without it a Row
// would be printed as raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.text << " " << r.name << " " << r.key << " " << r.score << "}";
}

// symbolBegin drops earlier input, so this can be called repeatedly without symbolEnd. A failed
// assertion leaves only this helper, not the calling test.
void typeLetters(Symbols& sym, const std::string& letters) {
  sym.symbolBegin();
  for (char c : letters) ASSERT_TRUE(sym.symbolAdd(c)) << c;
}

class SymbolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sym.symbolLoad(kFixtureDir)); }
  void TearDown() override { sym.symbolEnd(); }

  Symbols sym;
};

TEST_F(SymbolTest, LoadKeepsOnlyWellFormedLinesAndCountsDistinctGlyphs) {
  // Lines with 4 or 6 fields, upper case in the pinyin, an empty name or text are dropped.
  EXPECT_TRUE(sym.symbolLoaded());
  // Ten entries for eight glyphs: several lines for one glyph stay separate entries and are merged
  // only in the results.
  EXPECT_EQ(sym.symbolEntryCount(), 10u);
  EXPECT_EQ(sym.symbolGlyphCount(), 8u);
  EXPECT_FALSE(sym.symbolMode()) << "loading must not enter symbol mode";
}

TEST_F(SymbolTest, EmptyInputListsEverySymbolOnceByWeightThenFileOrder) {
  sym.symbolBegin();
  ASSERT_TRUE(sym.symbolMode());
  // With no letters there is no match bonus, so the score is the weight alone and the key is the
  // full pinyin. The three rows with score 0 show that ties keep file order.
  std::vector<Row> expected = {
      {"◎", "好大", "haoda", INT32_MAX},  // an out-of-range weight saturates
      {"★", "五角星", "wujiaoxing", 12},  // "12abc" reads as 12
      {"✓", "对号", "duihao", 9},         // the better of two lines for the same symbol
      {"✔", "大勾", "dagou", 5},          // equal scores: the earlier line wins
      {"—", "大杠", "dagang", 0},        {"·", "点", "dian", 0},
      {"☆", "星星", "xingxing", 0},  // "abc" reads as 0
      {"←", "箭", "jian", -5},
  };
  EXPECT_EQ(hits(sym), expected);
}

TEST_F(SymbolTest, ScoresExactAndPrefixMatchesOnPinyinAndInitials) {
  struct Case {
    std::string input;
    std::vector<Row> expected;
  };
  // A score is the match value plus the line's weight: 对勾 gets 550 + 5 = 555 for dg, and 箭 gets
  // 550 - 5 = 545 for j. The line shown for a glyph depends on the input: d picks 对号 for ✓ with
  // 100 + 9 = 109, while dg fits only 对勾. The key names the form that matched, pinyin or initials.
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
    // One Symbols object serves all cases; each call starts from empty input.
    typeLetters(sym, c.input);
    EXPECT_EQ(hits(sym), c.expected) << "input " << c.input;
  }
}

TEST_F(SymbolTest, ItemAndCommitGiveTextAndNameOrEmptyPastTheEnd) {
  typeLetters(sym, "dg");
  // An item for display joins text and name with a space, whereas a commit yields the text alone.
  EXPECT_EQ(sym.symbolItem(0), "✓ 对勾");
  EXPECT_EQ(sym.symbolCommit(1), "✔");
  size_t past = sym.symbolCount();
  EXPECT_EQ(sym.symbolItem(past), "");
  EXPECT_EQ(sym.symbolCommit(past), "");
  EXPECT_EQ(sym.symbolHit(past).text, "");
  EXPECT_EQ(sym.symbolHit(past).score, 0);
  // The largest index must be caught as well, without wrapping in the bounds check.
  EXPECT_EQ(sym.symbolHit(static_cast<size_t>(-1)).name, "");
}

TEST_F(SymbolTest, InputLimitsAndBackspace) {
  EXPECT_FALSE(sym.symbolAdd('a')) << "letters outside symbol mode are refused";
  sym.symbolBegin();
  EXPECT_FALSE(sym.symbolAdd('A'));
  EXPECT_FALSE(sym.symbolAdd('1'));
  EXPECT_EQ(sym.symbolInput(), "");
  // Letters are accepted up to the limit whether or not they still match a symbol.
  for (size_t i = 0; i < kSymbolInputMax; ++i) ASSERT_TRUE(sym.symbolAdd('x'));
  EXPECT_FALSE(sym.symbolAdd('x')) << "the 25th letter is refused";
  EXPECT_EQ(sym.symbolInput(), std::string(kSymbolInputMax, 'x'));

  // Begins anew, so the full input above does not block these letters.
  typeLetters(sym, "dg");
  EXPECT_TRUE(sym.symbolBack());
  EXPECT_EQ(sym.symbolInput(), "d");
  // The same four glyphs that typing d directly lists.
  EXPECT_EQ(sym.symbolCount(), 4u);
  EXPECT_FALSE(sym.symbolBack()) << "removing the only letter reports an empty input";
  EXPECT_EQ(sym.symbolCount(), 8u) << "empty input lists everything again";
  EXPECT_FALSE(sym.symbolBack());

  sym.symbolEnd();
  EXPECT_FALSE(sym.symbolMode());
  EXPECT_EQ(sym.symbolCount(), 0u);
  EXPECT_EQ(sym.symbolEntryCount(), 10u) << "leaving the mode keeps the table";
}

TEST(SymbolLoadTest, MissingOrEmptyFileLeavesModuleUnloaded) {
  Symbols sym;
  // Starts loaded and in symbol mode with a letter typed, so the failing load below has a table, a
  // mode and hits to clear.
  ASSERT_TRUE(sym.symbolLoad(kFixtureDir));
  sym.symbolBegin();
  ASSERT_TRUE(sym.symbolAdd('d'));

  test::TempDir dir;
  // The directory has no symbols.txt. The old table must not stay in use after this failure.
  EXPECT_FALSE(sym.symbolLoad(dir.str()));
  EXPECT_FALSE(sym.symbolLoaded());
  EXPECT_EQ(sym.symbolEntryCount(), 0u);
  EXPECT_EQ(sym.symbolCount(), 0u);
  EXPECT_FALSE(sym.symbolMode()) << "a reload leaves symbol mode";
  sym.symbolBegin();
  EXPECT_FALSE(sym.symbolMode()) << "nothing loaded: symbol mode stays off";
  EXPECT_FALSE(sym.symbolAdd('d'));

  // The file can be read, but a comment, a blank line and a malformed line give no entry, which
  // counts as a failed load.
  dir.write("symbols.txt", "# only a comment\n\nbad line\n");
  EXPECT_FALSE(sym.symbolLoad(dir.str()));
  EXPECT_FALSE(sym.symbolLoaded());
}

TEST(SymbolLoadTest, CrLfLinesAndNonAsciiDirectory) {
  Symbols sym;
  test::TempDir temp;
  // Built from a u8 literal, so that the name does not depend on the system's narrow code page.
  auto dir = std::filesystem::path(temp.str()) / std::filesystem::path(u8"符号");
  std::filesystem::create_directories(dir);
  // Binary mode writes each CR LF as it stands; text mode on Windows would put another CR before
  // the LF.
  std::ofstream(dir / "symbols.txt", std::ios::binary)
      << "#x\r\n\r\nyuan\ty\t\xe2\x97\x8b\tyuan\r\n"
         "dui\td\tOK\tdui\t3\r\n";
  // The path is passed as UTF-8. In C++20 u8string returns char8_t text, hence the cast.
  ASSERT_TRUE(sym.symbolLoad(reinterpret_cast<const char*>(dir.u8string().c_str())));
  EXPECT_EQ(sym.symbolEntryCount(), 1u) << "the four-field line stays four fields after the CR";
  typeLetters(sym, "dui");
  EXPECT_EQ(sym.symbolItem(0), "OK dui") << "the trailing CR is not part of the line";
  // Exact pinyin 1100 plus weight 3; the weight must be read correctly although a CR follows it.
  EXPECT_EQ(sym.symbolHit(0).score, 1103);
  sym.symbolEnd();
}

TEST(SymbolDataTest, RealTableFindsCheckMarkByInitials) {
  Symbols sym;
  std::string dataDir = KAVRI_DATA_DIR;
  // Skips instead of failing, because the real table is generated and may be absent from a
  // checkout.
  if (!std::filesystem::exists(std::filesystem::path(dataDir) / "symbols.txt")) {
    GTEST_SKIP() << "data/symbols.txt not generated yet";
  }
  ASSERT_TRUE(sym.symbolLoad(dataDir));
  typeLetters(sym, "dg");
  bool found = false;
  // Looks only at the first nine hits and not at exact scores, so the real table can grow without
  // breaking the test.
  for (size_t i = 0; i < sym.symbolCount() && i < 9; ++i) found |= sym.symbolCommit(i) == "✓";
  EXPECT_TRUE(found) << "dg should list the check mark on the first page";
  sym.symbolEnd();
}

}  // namespace
}  // namespace kavri
