// Packed pair counts answer exactly what a table of concatenated key strings answers,
// including keys and queries that do not split into single characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dict_pairs.h"

namespace kavri {
namespace {

// The four parts stay separate because count() takes them that way; joined in this order they
// spell the table key. They need not be a sensible split: a part may hold several characters, a
// lone byte or nothing.
struct Query {
  const char* ch;
  char dir;
  const char* nb;
  const char* syl;
};

// Every query answered by PairCounts equals the plain lookup of ch + dir + nb + syl.
void expectSameAsStrings(const std::unordered_map<std::string, uint32_t>& table,
                         std::initializer_list<Query> queries) {
  PairCounts packed(table);
  EXPECT_EQ(packed.size(), table.size());
  for (const Query& q : queries) {
    // Starting from a std::string makes each + append; adding a char to a bare const char* would
    // move the pointer instead. Different splits may meet in one key: "ab", 'c', "d" and "" join
    // to "abcd".
    std::string key = std::string(q.ch) + q.dir + q.nb + q.syl;
    auto it = table.find(key);
    // A missing key and a stored 0 both read as 0 here, so only the size check above notices
    // whether an entry with count 0 was kept.
    uint32_t want = it == table.end() ? 0 : it->second;
    EXPECT_EQ(packed.count(q.ch, q.dir, q.nb, q.syl), want) << key;
  }
}

TEST(PairCounts, SameAnswersAsConcatenatedKeys) {
  // The same queries run against both tables, so one may hit in the first and miss in the second:
  // 中国L人ren gives 0, then 5. The zhuangzhua query is a prefix of a stored key and has to answer 0,
  // while zhuangzhuang answers 2.
  std::initializer_list<Query> queries = {{"国", 'L', "中", "guo"},
                                          {"国", 'R', "中", "guo"},
                                          {"国", 'L', "美", "guo"},
                                          {"国", 'L', "中", "gu"},
                                          {"国", 'L', "中", "guoo"},
                                          {"国", 'L', "中", ""},
                                          {"中国", 'L', "人", "ren"},
                                          {"中", 'L', "国L人", "ren"},
                                          {"a", 'L', "b", "c"},
                                          {"ab", 'c', "d", ""},
                                          {"\xE4\xB8", 'L', "\xAD", "x"},
                                          {"\xF0\x9F\x98\x80", 'R', "中", "a"},
                                          {"行", 'L', "银", "hang"},
                                          {"国", 'L', "中", "zhuangzhuang"},
                                          {"国", 'L', "中", "zhuangzhua"},
                                          {"x", 'L', "", ""}};
  // The shipped form only.
  expectSameAsStrings({{"国L中guo", 100},
                       {"国R中guo", 7},
                       {"国L美guo", 4000000000u},
                       {"国L大guo", 0},
                       {"行L银hang", 900},
                       {"国L中zhuangzhuang", 2},
                       {"\xF0\x9F\x98\x80R中a", 3}},
                      queries);
  // Keys that only a concatenation produces, and keys too short to split.
  expectSameAsStrings({{"国L中guo", 100},
                       {"中国L人ren", 5},
                       {"abcd", 6},
                       {"ab", 8},
                       {"a", 9},
                       {"\xE4\xB8\xADL\xAD", 4},
                       {"x", 1}},
                      queries);
}

TEST(PairCounts, GroupsOfNeighbours) {
  PairCounts p({{"国L中guo", 100}, {"国L美guo", 40}, {"国R中guo", 7}, {"国L中gu", 5}});
  PairCounts::Group g = p.group("国", 'L', "guo");
  ASSERT_TRUE(g.valid);
  // 中 and 美 share character, direction and syllable. 国R中guo differs in direction and 国L中gu in
  // syllable, so neither belongs to the group.
  EXPECT_EQ(g.end - g.begin, 2);
  uint32_t code = 0;
  ASSERT_TRUE(PairCounts::charCode("中", code));
  EXPECT_EQ(PairCounts::countIn(g, code), 100u);
  ASSERT_TRUE(PairCounts::charCode("大", code));
  EXPECT_EQ(PairCounts::countIn(g, code), 0u);
  // An empty group that is valid means there are no such pairs; an invalid one means groups cannot
  // answer at all, and the counts have to come from count().
  PairCounts::Group none = p.group("国", 'L', "zzz");  // syllable never seen
  EXPECT_TRUE(none.valid);
  EXPECT_EQ(none.begin, none.end);
  EXPECT_FALSE(p.group("中国", 'L', "guo").valid);       // not one character
  EXPECT_FALSE(PairCounts::charCode("\xE4\xB8", code));  // truncated

  // Assignment also drops the old contents, so 国L中guo now counts 1, not 100.
  p = {{"国L中guo", 1}, {"ab", 2}};  // a key outside the packed form disables groups
  EXPECT_FALSE(p.group("国", 'L', "guo").valid);
  EXPECT_EQ(p.count("国", 'L', "中", "guo"), 1u);
  p.clear();
  EXPECT_TRUE(p.empty());
}

TEST(PairCounts, FilledInFileOrderKeepsTheLastCountOfAKey) {
  struct Record {
    const char* ch;
    // A string rather than a char, so that a record can split its key at an unusual place.
    const char* dir;
    const char* nb;
    const char* syl;
    uint32_t count;
  };
  PairCounts p;
  // 国L中guo goes 100, 7, 9, the last through "L中" + "g" + "uo", and 国R中guo goes 1, 0. With 美 and 大
  // that leaves four distinct keys, the one with count 0 included.
  for (const Record& r : std::initializer_list<Record>{{"国", "L", "美", "guo", 40},
                                                       {"国", "L", "中", "guo", 100},
                                                       {"国", "R", "中", "guo", 1},
                                                       {"国", "L", "大", "guo", 3},
                                                       {"国", "L", "中", "guo", 7},
                                                       {"国", "L中", "g", "uo", 9},  // same key
                                                       {"国", "R", "中", "guo", 0}})
    p.add(r.ch, r.dir, r.nb, r.syl, r.count);
  p.finish();
  EXPECT_EQ(p.size(), 4u);
  EXPECT_EQ(p.count("国", 'L', "中", "guo"), 9u);
  EXPECT_EQ(p.count("国", 'L', "美", "guo"), 40u);
  EXPECT_EQ(p.count("国", 'R', "中", "guo"), 0u);
  PairCounts::Group g = p.group("国", 'L', "guo");
  ASSERT_TRUE(g.valid);
  ASSERT_EQ(g.end - g.begin, 3);
  // Neighbours come out in strictly ascending order whatever the order of adding, which also shows
  // that the repeated 中 was merged into one entry.
  EXPECT_TRUE(g.begin[0].neighbour < g.begin[1].neighbour &&
              g.begin[1].neighbour < g.begin[2].neighbour);

  // Keys too short for the packed form are kept the same way.
  p.clear();
  // A lone lead byte is not a whole character. This one key makes group() invalid for 国 as well,
  // while count() still answers for both keys.
  p.add("\xF0", "L", "x", "y", 5);
  p.add("国", "L", "中", "guo", 1);
  p.add("\xF0", "L", "x", "y", 7);
  p.finish();
  EXPECT_EQ(p.size(), 2u);
  EXPECT_EQ(p.count("\xF0", 'L', "x", "y"), 7u);
  EXPECT_EQ(p.count("国", 'L', "中", "guo"), 1u);
  EXPECT_FALSE(p.group("国", 'L', "guo").valid);
}

// Many records with repeats, in shuffled order, against a table where a later count
// replaces an earlier one; enough groups and syllables to make the tables grow.
TEST(PairCounts, ManyRecordsAnswerAsLastWins) {
  std::vector<std::string> chars;
  // Encodes each code point as three UTF-8 bytes: U+4E00 gives E4 B8 80. The 60 characters differ
  // only in their last byte.
  for (char32_t c = U'\u4E00'; c < U'\u4E00' + 60; ++c) {
    std::string s;
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    chars.push_back(s);
  }
  const std::vector<std::string> syls = {"a", "guo", "zhong", "zhuang", "zhuangzhuang", "er"};
  // The first pass has only packable keys; the second mixes in one that is not. Fixed seeds make
  // each pass repeatable.
  for (bool odd : {false, true}) {
    std::mt19937 rng(odd ? 7 : 3);
    auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
    PairCounts p;
    std::unordered_map<std::string, uint32_t> want;
    // There are 60 * 2 * 60 * 6 = 43200 possible regular keys, so 20000 draws bring many repeats.
    for (int i = 0; i < 20000; ++i) {
      std::string ch = chars[pick(chars.size())];
      std::string dir = pick(2) ? "L" : "R";
      std::string nb = chars[pick(chars.size())];
      std::string syl = syls[pick(syls.size())];
      if (odd && pick(50) == 0) ch = "a", dir = "", nb = "b", syl = "\xF0";  // unpackable
      uint32_t count = static_cast<uint32_t>(rng());
      p.add(ch, dir, nb, syl, count);
      want[ch + dir + nb + syl] = count;
    }
    p.finish();
    ASSERT_EQ(p.size(), want.size());
    for (const auto& [key, count] : want) {
      std::string_view k = key;
      // Regular keys have at least 3 + 1 + 3 + 1 = 8 bytes and the unpackable one has three, so
      // length tells them apart. It is queried with 'b' as the direction, a different split from
      // the one added.
      if (k.size() < 7) {
        EXPECT_EQ(p.count("a", 'b', "", "\xF0"), count);
        continue;
      }
      ASSERT_EQ(p.count(k.substr(0, 3), k[3], k.substr(4, 3), k.substr(7)), count) << key;
      PairCounts::Group g = p.group(k.substr(0, 3), k[3], k.substr(7));
      ASSERT_EQ(g.valid, !odd);
      uint32_t code = 0;
      ASSERT_TRUE(PairCounts::charCode(k.substr(4, 3), code));
      if (g.valid) {
        EXPECT_EQ(PairCounts::countIn(g, code), count) << key;
      }
    }
    // 'X' is never added as a direction, and "gu" is only a prefix of the syllable "guo", so both
    // must count 0.
    EXPECT_EQ(p.count(chars[0], 'X', chars[1], "guo"), 0u);
    EXPECT_EQ(p.count(chars[0], 'L', chars[1], "gu"), 0u);
  }
}

}  // namespace
}  // namespace kavri
